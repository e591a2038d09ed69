/*
 * Lists the USB serial terminals that a sysfs-style tree exposes and fills one UsbSerialPort for
 * each ttyUSBn entry. ScanUsbSerialPorts walks root/bus/usb-serial/devices and keeps only entries
 * named ttyUSB followed by digits. It resolves each entry to its real directory, then reads the
 * driver link and the attribute files of the parent interface and the grandparent USB device
 * through ReadNumber and ReadLine. An attribute that cannot be read leaves its field at the struct
 * default, so a partly readable tree still yields the port. SysfsRoot lets an environment variable
 * redirect the whole tree.
 */
#include "platform/usb_sysfs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Gives only the first line, with any trailing CR and LF removed; false when the file cannot be
// opened or has no line at all.
bool ReadLine(const fs::path& file, std::string& line) {
    std::ifstream in(file);
    if (!in || !std::getline(in, line))
        return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return true;
}

// True when strtol consumed at least one character, so trailing text after the digits is ignored;
// with base 16, "0a" gives 10.
bool ReadNumber(const fs::path& file, int base, long& value) {
    std::string line;
    if (!ReadLine(file, line))
        return false;
    char* end = nullptr;
    value = std::strtol(line.c_str(), &end, base);
    return end != line.c_str();
}

bool ParseTtyNumber(const std::string& name, int32_t& number) {
    static const std::string kPrefix = "ttyUSB";
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const std::string digits = name.substr(kPrefix.size());
    // At most six digits keeps stoi within int range: "ttyUSB3" gives 3, while "ttyUSB" and
    // "ttyUSB1a" are rejected.
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::stoi(digits);
    return true;
}

} // namespace

std::string SysfsRoot() {
    const char* root = std::getenv("OXALUNE_SYSFS_ROOT");
    return (root && *root) ? root : "/sys";
}

std::vector<UsbSerialPort> ScanUsbSerialPorts(const std::string& sysfsRoot) {
    std::vector<UsbSerialPort> ports;
    std::error_code ec;
    const fs::path devices = fs::path(sysfsRoot) / "bus" / "usb-serial" / "devices";
    // Iteration stops quietly at the first error, so a missing devices directory gives an empty
    // list rather than a failure.
    for (fs::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
        UsbSerialPort port;
        if (!ParseTtyNumber(it->path().filename().string(), port.ttyNumber))
            continue;
        std::error_code pathError;
        // The entry is a link, and the parent directories below are meaningful only on the
        // resolved path; an entry that does not resolve is skipped.
        const fs::path tty = fs::canonical(it->path(), pathError);
        if (pathError)
            continue;
        const fs::path driver = fs::read_symlink(tty / "driver", pathError);
        if (!pathError)
            port.driver = driver.filename().string();
        // ttyUSBn sits in its USB interface, which sits in its USB device.
        const fs::path interface = tty.parent_path();
        const fs::path usbDevice = interface.parent_path();
        port.usbDevice = usbDevice.string();
        port.usbDeviceName = usbDevice.filename().string();
        long number = 0;
        // bInterfaceNumber is read as hexadecimal, while bNumInterfaces below is decimal.
        if (ReadNumber(interface / "bInterfaceNumber", 16, number))
            port.interfaceNumber = static_cast<int>(number);
        // A zero or unparsable count keeps the default of 1.
        if (ReadNumber(usbDevice / "bNumInterfaces", 10, number) && number > 0)
            port.interfaceCount = static_cast<int>(number);
        long vendor = 0, product = 0;
        // hasIds is set only when both ids parse, so a half-readable pair leaves both at 0.
        if (ReadNumber(usbDevice / "idVendor", 16, vendor) &&
            ReadNumber(usbDevice / "idProduct", 16, product)) {
            port.hasIds = true;
            port.vendorId = static_cast<uint16_t>(vendor);
            port.productId = static_cast<uint16_t>(product);
        }
        port.hasSerial = ReadLine(usbDevice / "serial", port.serial);
        ports.push_back(std::move(port));
    }
    // Directory order is unspecified, so the result is sorted to give callers ttyUSB0, ttyUSB1,
    // and so on.
    std::sort(ports.begin(), ports.end(), [](const UsbSerialPort& a, const UsbSerialPort& b) {
        return a.ttyNumber < b.ttyNumber;
    });
    return ports;
}

} // namespace platform
