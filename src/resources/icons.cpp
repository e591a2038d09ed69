/*
 * Turns each image name into SVG markup built at run time from small string helpers: Num prints
 * coordinates, the shape helpers each wrap one SVG element, and the per-image functions combine
 * them under a Look. Makers holds the one name-to-function table, built on first use, and
 * GetIconSvg and IconResourceNames read it. GetIconResource renders the markup into a
 * wxBitmapBundle, 13 x 30 for names starting with BMENU and 32 x 32 for the rest. It keeps each
 * rendered bundle in a static per-name cache for the rest of the run, so it runs a known name's
 * image function once.
 */
#include "resources/icons.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

// The program's button images as vector art. Each image is composed from a few shapes in one of
// three looks: normal, selected (an amber backdrop marks the active choice) and disabled (all
// grey). Only shapes the toolkit's SVG renderer understands are used: no text elements, so
// digits are drawn as stroked paths.

namespace {

constexpr double kPi = 3.14159265358979323846;

// The colour set handed to the image functions; kNormal, kSelected and kDisabled are its only
// instances, and ManualClock and Printer recognise the disabled look by comparing face with
// kDisabled.face.
struct Look {
    bool backdrop;          // amber plate behind the glyph (selected / hover)
    const char* face;       // light fill of faces and paper
    const char* line;       // outlines
    const char* accent;     // main colour of the glyph
    const char* accentLine; // outline of accent-filled shapes
    const char* light;      // details drawn on accent
    const char* ink;        // digits
};

constexpr Look kNormal{false, "#f7f9fb", "#2f4a66", "#1f6fb2", "#174f80", "#ffffff", "#1d3a5c"};
constexpr Look kSelected{true, "#fffdf4", "#1c3450", "#1f6fb2", "#123e66", "#ffffff", "#9c2f00"};
constexpr Look kDisabled{false, "#e6e6e6", "#a3a3a3", "#b4b4b4", "#9c9c9c", "#f2f2f2", "#9e9e9e"};

// Prints a coordinate with at most two decimals and no trailing zeros or dot: 13.2 gives "13.20",
// then "13.2"; 16 gives "16"; -0.001 gives "-0.00", is stripped to "-0" and comes back as "0".
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s(buf);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// The viewBox matches width and height, so one user unit is one pixel at the nominal size and all
// coordinates below are in pixels of that grid.
std::string Svg(int width, int height, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\">" + body + "</svg>";
}

std::string Icon(const std::string& body) {
    return Svg(32, 32, body);
}

// Only looks with backdrop set get the plate. The 0.75 inset and 1.5 stroke put the outer edge of
// the stroke exactly on the 32 x 32 border: 0.75 + 30.5 + 0.75 = 32.
std::string Backdrop(const Look& look) {
    if (!look.backdrop)
        return {};
    return "<rect x=\"0.75\" y=\"0.75\" width=\"30.5\" height=\"30.5\" rx=\"6\" fill=\"#ffd34e\" "
           "stroke=\"#c88a00\" stroke-width=\"1.5\"/>";
}

std::string Circle(double cx, double cy, double r, const std::string& fill,
                   const std::string& stroke = "none", double width = 0) {
    return "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\" fill=\"" +
           fill + "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) + "\"/>";
}

std::string Rect(double x, double y, double w, double h, double rx, const std::string& fill,
                 const std::string& stroke = "none", double width = 0) {
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
           Num(h) + "\" rx=\"" + Num(rx) + "\" fill=\"" + fill + "\" stroke=\"" + stroke +
           "\" stroke-width=\"" + Num(width) + "\"/>";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& stroke,
                 double width) {
    return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
           Num(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) +
           "\" stroke-linecap=\"round\"/>";
}

// extra is copied verbatim into the tag right after stroke-linejoin, so it must begin with a
// space, as the fill-rule attribute from Gear does.
std::string Path(const std::string& d, const std::string& fill, const std::string& stroke,
                 double width, const std::string& extra = {}) {
    return "<path d=\"" + d + "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\" stroke-width=\"" +
           Num(width) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"" + extra + "/>";
}

// The first point becomes M, the rest L, and Z closes the shape: {{1,2},{3,4}} gives "M1,2 L3,4
// Z". An empty list gives just "Z".
std::string Polygon(const std::vector<std::pair<double, double>>& points) {
    std::string d;
    for (size_t i = 0; i < points.size(); ++i)
        d += (i == 0 ? "M" : "L") + Num(points[i].first) + "," + Num(points[i].second) + " ";
    return d + "Z";
}

// Digits drawn in a 6 x 10 box with absolute M, L, C and Z commands.
const char* DigitPath(char digit) {
    // Only the digits that some image draws have a shape. Any other character gets an empty path,
    // which draws nothing but still takes a digit's width in Digits.
    switch (digit) {
    case '0':
        return "M3,0 C4.5,0 5.7,2.2 5.7,5 C5.7,7.8 4.5,10 3,10 C1.5,10 0.3,7.8 0.3,5 "
               "C0.3,2.2 1.5,0 3,0 Z";
    case '1':
        return "M1.2,2 L3.6,0 L3.6,10";
    case '2':
        return "M0.5,2.4 C0.9,0.5 2,0 3,0 C4.6,0 5.5,1.1 5.5,2.6 C5.5,4.6 3,6.6 0.5,10 L5.8,10";
    case '3':
        return "M0.6,1.1 C1.3,0.3 2.1,0 3,0 C4.6,0 5.4,1 5.4,2.4 C5.4,3.8 4.3,4.7 2.4,4.7 "
               "C4.6,4.7 5.7,5.8 5.7,7.3 C5.7,9 4.4,10 2.8,10 C1.8,10 0.9,9.6 0.3,8.8";
    case '4':
        return "M4.4,10 L4.4,0 L0.2,7 L6,7";
    case '6':
        return "M5.2,0.8 C4.6,0.3 3.9,0 3.1,0 C1.3,0 0.3,2.6 0.3,6.6 C0.3,8.7 1.5,10 3.1,10 "
               "C4.7,10 5.8,8.7 5.8,6.9 C5.8,5.1 4.7,3.9 3.1,3.9 C1.7,3.9 0.6,4.9 0.3,6.6";
    default:
        return "";
    }
}

// Moves and scales every coordinate pair of a glyph path (the renderer's stroke widths are not
// reliable under transforms, so the path itself is rewritten).
std::string PlacePath(const std::string& path, double ox, double oy, double scale) {
    // Every number is read in turn as x, then y, alternating, which fits M, L, C and Z paths but
    // not arcs; Gear's arc hole does not go through here. With ox 10, oy 5 and scale 0.5, "M1.2,2"
    // becomes "M10.6,6".
    std::string out;
    size_t i = 0;
    bool isX = true;
    while (i < path.size()) {
        const char c = path[i];
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            size_t end = i;
            while (end < path.size() && ((path[end] >= '0' && path[end] <= '9') ||
                                         path[end] == '.' || (end == i && path[end] == '-')))
                ++end;
            const double v = std::stod(path.substr(i, end - i));
            out += Num(isX ? ox + v * scale : oy + v * scale);
            isX = !isX;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A row of digits centred on (cx, cy), height h.
std::string Digits(const std::string& digits, double cx, double cy, double h,
                   const std::string& colour, double width) {
    // Each glyph is 6 units wide in a 10-unit box, scaled to height h, with 1.6 units between
    // glyphs. The row starts at cx minus half its width, and its top is at cy - h/2. For "10" at h
    // 9.5 the scale is 0.95, each glyph 5.7 wide, the gap 1.52, the total 12.92, and the first
    // glyph starts at x 9.54 when cx is 16.
    const double scale = h / 10.0;
    const double glyph = 6 * scale;
    const double gap = 1.6 * scale;
    const double total = digits.size() * glyph + (digits.size() - 1) * gap;
    double x = cx - total / 2;
    std::string out;
    for (char d : digits) {
        out += Path(PlacePath(DigitPath(d), x, cy - h / 2, scale), "none", colour, width);
        x += glyph + gap;
    }
    return out;
}

std::string ClockFace(const Look& look) {
    std::string out = Backdrop(look) + Circle(16, 16, 13.2, look.face, look.line, 2.2);
    // Twelve ticks at 30-degree steps, clockwise from the top, because x uses sin and y subtracts
    // cos on the downward SVG y axis. Every third tick (12, 3, 6 and 9 o'clock) starts further in,
    // at 9.6 instead of 10.8, and is thicker. All ticks end at 12.1, inside the rim of radius
    // 13.2.
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        const bool quarter = i % 3 == 0;
        const double r1 = quarter ? 9.6 : 10.8;
        out += Line(16 + r1 * std::sin(a), 16 - r1 * std::cos(a), 16 + 12.1 * std::sin(a),
                    16 - 12.1 * std::cos(a), look.line, quarter ? 1.6 : 1.0);
    }
    return out;
}

std::string Clock(const std::string& mark, const Look& look) {
    // One digit is 11 high and two digits 9.5 high, which keeps the pair narrower: "60" is 12.92
    // wide instead of 14.96 at 11.
    const double h = mark.size() == 1 ? 11 : 9.5;
    return Icon(ClockFace(look) + Digits(mark, 16, 16.3, h, look.ink, 2.1));
}

std::string ManualClock(const Look& look) {
    std::string out = ClockFace(look);
    // Both hands lie 60 degrees from twelve: the 5.5-long hand towards the upper left, ending near
    // (11.24, 13.25), and the 8-long hand towards the upper right, ending near (22.93, 12).
    out += Line(16, 16, 16 - 5.5 * std::sin(kPi / 3), 16 - 5.5 * std::cos(kPi / 3), look.ink, 2.2);
    out += Line(16, 16, 16 + 8 * std::sin(kPi / 3), 16 - 8 * std::cos(kPi / 3), look.ink, 1.6);
    out += Circle(16, 16, 1.4, look.ink);
    // A pencil across the lower right: the length is set by hand.
    const double dx = -std::sqrt(0.5), dy = std::sqrt(0.5); // along the pencil, towards its tip
    const double nx = std::sqrt(0.5), ny = std::sqrt(0.5);  // across it
    // s is the butt end, t the tip and hw half the pencil's width; (dx, dy) and (nx, ny) are unit
    // vectors along and across the pencil.
    const double sx = 30.5, sy = 15.5, tx = 17.5, ty = 28.5, hw = 2.4;
    // p is where the sharpened cone starts, 4.2 back from the tip, near (20.47, 25.53). The body
    // is the quadrilateral from s to p, widened by hw on both sides; the cone is the triangle from
    // p's two edges to t.
    const double px = tx - dx * 4.2, py = ty - dy * 4.2;
    const bool grey = std::string(look.face) == kDisabled.face;
    const std::string body = grey ? "#c4c4c4" : "#f0b429";
    const std::string tip = grey ? "#ececec" : "#f6dfb8";
    out += Path(Polygon({{sx + nx * hw, sy + ny * hw},
                         {px + nx * hw, py + ny * hw},
                         {px - nx * hw, py - ny * hw},
                         {sx - nx * hw, sy - ny * hw}}),
                body, look.line, 1.2);
    out += Path(Polygon({{px + nx * hw, py + ny * hw}, {tx, ty}, {px - nx * hw, py - ny * hw}}),
                tip, look.line, 1.2);
    out += Circle(tx - dx * 1.1, ty - dy * 1.1, 0.9, look.line);
    return Icon(out);
}

std::string Arrow(bool right, bool page, const Look& look) {
    // x mirrors horizontally for right-pointing arrows, so one set of coordinates serves both
    // directions: x(9) is 23 when right is set.
    auto x = [right](double v) { return right ? 32 - v : v; };
    std::string out = Backdrop(look);
    if (page) {
        // Page arrows are two overlapping triangles 11.5 apart; step arrows are a single triangle.
        out += Path(Polygon({{x(16.5), 6.5}, {x(4.5), 16}, {x(16.5), 25.5}}), look.accent,
                    look.accentLine, 1.3);
        out += Path(Polygon({{x(28), 6.5}, {x(16), 16}, {x(28), 25.5}}), look.accent,
                    look.accentLine, 1.3);
    } else {
        out += Path(Polygon({{x(21.5), 6}, {x(9), 16}, {x(21.5), 26}}), look.accent,
                    look.accentLine, 1.3);
    }
    return Icon(out);
}

// New Session: a play button; muted while nothing runs, lit when hovered or in a session.
std::string Play(bool lit) {
    std::string out;
    if (lit) {
        out += Circle(16, 16, 13.5, "#2e9d3a", "#1d6b26", 1.5);
        out += Path(Polygon({{12.5, 8.8}, {24, 16}, {12.5, 23.2}}), "#ffffff", "#ffffff", 1.2);
    } else {
        out += Circle(16, 16, 13.5, "#eef6ef", "#3f8f49", 1.8);
        out += Path(Polygon({{12.5, 8.8}, {24, 16}, {12.5, 23.2}}), "#3f8f49", "#3f8f49", 1.2);
    }
    return Icon(out);
}

std::string Disconnect() {
    return Icon(Circle(16, 16, 13.5, "#c92a2a", "#8f1d1d", 1.5) +
                Rect(10.5, 10.5, 11, 11, 1.5, "#ffffff"));
}

std::string Info(const Look& look) {
    return Icon(Backdrop(look) + Circle(16, 16, 13.5, look.accent, look.accentLine, 1.5) +
                Circle(16, 9.3, 2.3, look.light) + Rect(14.1, 13, 3.8, 11.5, 1.2, look.light) +
                Rect(12.3, 13, 4, 2.3, 0.8, look.light) +
                Rect(12.3, 22.5, 7.4, 2.2, 0.8, look.light));
}

std::string Printer(const Look& look) {
    const bool grey = std::string(look.face) == kDisabled.face;
    const std::string paper = grey ? "#f0f0f0" : "#ffffff";
    const std::string body = grey ? "#b4b4b4" : "#4a5d72";
    std::string out = Backdrop(look);
    out += Rect(9, 3.5, 14, 10, 0.8, paper, look.line, 1.3);
    out += Rect(3, 11.5, 26, 11.5, 2.5, body, look.line, 1.3);
    out += Rect(8, 18.5, 16, 10.5, 0.8, paper, look.line, 1.3);
    out += Line(11, 22, 21, 22, look.line, 1.1) + Line(11, 25, 19, 25, look.line, 1.1);
    out += Circle(25.5, 15, 1.3, grey ? "#d6d6d6" : "#5fe08a");
    return Icon(out);
}

std::string Gear() {
    std::vector<std::pair<double, double>> points;
    const double outer = 14, root = 10.4;
    // Eight teeth at 45-degree steps, each with four outline points: root radius at ±15 degrees
    // from the tooth's centre and tip radius at ±9 degrees. The outline therefore has 32 vertices,
    // and each tooth narrows towards its tip.
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        for (auto [r, da] : {std::pair{root, -15.0}, std::pair{outer, -9.0}, std::pair{outer, 9.0},
                             std::pair{root, 15.0}}) {
            const double t = a + da * kPi / 180;
            points.push_back({16 + r * std::sin(t), 16 - r * std::cos(t)});
        }
    }
    // Two half-circle arcs of radius 4.6 around the centre form the hole. It is in the same path
    // as the outline and the fill rule is evenodd, so it stays unfilled.
    const std::string hole = "M20.6,16 A4.6,4.6 0 1,0 11.4,16 A4.6,4.6 0 1,0 20.6,16 Z";
    return Icon(
        Path(Polygon(points) + " " + hole, "#5a6b7d", "#34414f", 1.2, " fill-rule=\"evenodd\""));
}

// View-select buttons: a monitor, with the view's number when it has one.
std::string Monitor(const std::string& digit, bool selected) {
    const Look& look = selected ? kSelected : kNormal;
    std::string out = Backdrop(look);
    out += Rect(3.5, 5, 25, 17.5, 2, look.line);
    out += Rect(5.5, 7, 21, 13.5, 1, selected ? "#4da3e8" : look.face);
    out += Rect(14, 22.5, 4, 3.5, 0, look.line) + Rect(9, 25.5, 14, 2.8, 1.2, look.line);
    // A view without a number shows three dashes across the screen instead of digits.
    if (digit.empty())
        out += Path("M8,14 L12,14 M14,14 L18,14 M20,14 L24,14", "none",
                    selected ? "#ffffff" : look.line, 1.4);
    else
        out += Digits(digit, 16, 13.75, 8.5, selected ? "#ffffff" : look.ink, 1.9);
    return Icon(out);
}

// The menu button's bitmaps (a narrow button): three bars.
std::string Menu(bool hover) {
    std::string out;
    if (hover)
        out += Rect(0.5, 0.5, 12, 29, 3, "#ffd34e", "#c88a00", 1);
    for (double y : {8.8, 13.8, 18.8})
        out += Rect(1.5, y, 10, 2.4, 1.2, hover ? "#1c3450" : "#2f4a66");
    return Svg(13, 30, out);
}

// The window icon: a pulse trace on a dark plate.
std::string AppIcon() {
    return Icon(
        Rect(1, 1, 30, 30, 6, "#1f4e79") +
        Path("M4,18 L10,18 L12.5,11 L15.5,24 L18.5,7.5 L21,18 L28,18", "none", "#5fe08a", 2.6) +
        Circle(25.5, 8, 2.6, "#ff6b6b"));
}

using Maker = std::function<std::string()>;

const std::map<std::string, Maker>& Makers() {
    // The immediately run lambda fills the table on the first call; a function-local static is
    // initialised exactly once, even across threads.
    static const std::map<std::string, Maker> makers = [] {
        std::map<std::string, Maker> m;
        m["I0"] = AppIcon;
        m["IAction"] = [] { return Play(true); };
        m["IActionDis"] = [] { return Play(false); };
        m["IDISCONNECT"] = Disconnect;
        m["INotConnected"] = [] { return Monitor("", false); };
        m["INotConnectedSel"] = [] { return Monitor("", true); };
        m["IInfo"] = [] { return Info(kNormal); };
        m["IInfoDisabled"] = [] { return Info(kDisabled); };
        // Each mark gives three names, such as "I10", "I10Sel" and "I10Disabled". mark points at a
        // string literal, so the captured pointer stays valid after the loop.
        for (const char* mark : {"1", "10", "60"}) {
            const std::string base = std::string("I") + mark;
            m[base] = [mark] { return Clock(mark, kNormal); };
            m[base + "Sel"] = [mark] { return Clock(mark, kSelected); };
            m[base + "Disabled"] = [mark] { return Clock(mark, kDisabled); };
        }
        m["IManual"] = [] { return ManualClock(kNormal); };
        m["IManualSel"] = [] { return ManualClock(kSelected); };
        m["IManualDisabled"] = [] { return ManualClock(kDisabled); };
        for (bool right : {false, true}) {
            for (bool page : {false, true}) {
                // Four direction and kind pairs, each with a normal and a Disabled name, such as
                // "ILeftStep" and "IRightPageDisabled": eight names in all.
                const std::string base =
                    std::string(right ? "IRight" : "ILeft") + (page ? "Page" : "Step");
                m[base] = [=] { return Arrow(right, page, kNormal); };
                m[base + "Disabled"] = [=] { return Arrow(right, page, kDisabled); };
            }
        }
        m["IPrint"] = [] { return Printer(kNormal); };
        m["IPrintDisabled"] = [] { return Printer(kDisabled); };
        m["IOption"] = Gear;
        m["BMENU"] = [] { return Menu(false); };
        m["BMENU_HOVER"] = [] { return Menu(true); };
        for (int i = 1; i <= 4; ++i) {
            const std::string digit = std::to_string(i);
            m["IDEVICE0" + digit + "_SEL"] = [digit] { return Monitor(digit, true); };
            m["IDEVICE0" + digit + "_NOSEL"] = [digit] { return Monitor(digit, false); };
        }
        return m;
    }();
    return makers;
}

} // namespace

std::string GetIconSvg(const std::string& name) {
    const auto it = Makers().find(name);
    // The image function runs on every call; an unknown name gives an empty string.
    return it == Makers().end() ? std::string() : it->second();
}

std::vector<std::string> IconResourceNames() {
    std::vector<std::string> names;
    // std::map keeps the names in ascending byte order, so the list comes out sorted.
    for (const auto& entry : Makers())
        names.push_back(entry.first);
    return names;
}

wxBitmapBundle GetIconResource(const wxString& name) {
    // Keyed by the UTF-8 form of name; bundles stay here for the rest of the run.
    static std::map<std::string, wxBitmapBundle> cache;
    const std::string key = name.utf8_string();
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const std::string svg = GetIconSvg(key);
    // Unknown names are not cached, so each such call looks the name up again and returns a
    // default-constructed bundle.
    if (svg.empty())
        return {};
    // rfind with start position 0 can only match at the front, so this tests whether key begins
    // with BMENU.
    const wxSize size = key.rfind("BMENU", 0) == 0 ? wxSize(13, 30) : wxSize(32, 32);
    wxBitmapBundle bundle = wxBitmapBundle::FromSVG(svg.c_str(), size);
    cache[key] = bundle;
    return bundle;
}
