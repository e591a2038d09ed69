// Writes the program's own window icon ("I0") as an SVG file, the scalable icon of the desktop
// entry: write_app_icon OUT.svg
#include "resources/icons.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_app_icon OUT.svg\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << GetIconSvg("I0") << "\n";
    out.close();
    return out ? 0 : 1;
}
