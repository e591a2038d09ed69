#include "app/app.h"
#include "app/command_line.h"

#include <iostream>

wxIMPLEMENT_APP_NO_MAIN(OxaluneFrmApp);

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so they need no display.
    switch (app::FindInfoRequest(argc, argv)) {
    case app::InfoRequest::Help:
        std::cout << app::HelpText();
        return 0;
    case app::InfoRequest::Version:
        std::cout << app::VersionText();
        return 0;
    case app::InfoRequest::None:
        break;
    }
    return wxEntry(argc, argv);
}
