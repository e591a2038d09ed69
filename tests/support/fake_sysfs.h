#pragma once

// A throw-away device tree laid out as the kernel shows USB serial terminals, for tests of the
// port search. Header-only so that every test program can use it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

/// A temporary directory removed with everything in it when the object dies.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxalune-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// USB serial terminals under root/devices with their links in root/bus/usb-serial.
class FakeSysfs {
public:
    explicit FakeSysfs(std::filesystem::path root) : m_root(std::move(root)) {
        std::filesystem::create_directories(m_root / "bus" / "usb-serial" / "devices");
    }

    const std::filesystem::path& Root() const { return m_root; }

    /// Adds ttyUSB<tty> on interface 'interfaceNumber' of the USB device 'usbName' (made on first
    /// use with the ids, the serial number unless hasSerial is false, and interfaceCount),
    /// served by 'driver'.
    void AddPort(int tty, const std::string& usbName, uint16_t vendorId, uint16_t productId,
                 const std::string& serial, const std::string& driver = "cp210x",
                 int interfaceNumber = 0, int interfaceCount = 1, bool hasSerial = true) {
        namespace fs = std::filesystem;
        const fs::path device =
            m_root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbName;
        fs::create_directories(device);
        Write(device / "idVendor", Hex(vendorId));
        Write(device / "idProduct", Hex(productId));
        Write(device / "bNumInterfaces", " " + std::to_string(interfaceCount));
        if (hasSerial)
            Write(device / "serial", serial);
        const std::string interfaceName = usbName + ":1." + std::to_string(interfaceNumber);
        const fs::path interface = device / interfaceName;
        const std::string name = "ttyUSB" + std::to_string(tty);
        const fs::path port = interface / name;
        fs::create_directories(port);
        Write(interface / "bInterfaceNumber", Hex2(interfaceNumber));
        const fs::path driverDir = m_root / "bus" / "usb-serial" / "drivers" / driver;
        fs::create_directories(driverDir);
        fs::create_directory_symlink(driverDir, port / "driver");
        fs::create_directory_symlink(port, m_root / "bus" / "usb-serial" / "devices" / name);
    }

private:
    static void Write(const std::filesystem::path& file, const std::string& line) {
        std::ofstream(file) << line << '\n';
    }
    static std::string Hex(uint16_t value) {
        char text[8];
        std::snprintf(text, sizeof text, "%04x", value);
        return text;
    }
    static std::string Hex2(int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%02x", value);
        return text;
    }

    std::filesystem::path m_root;
};

} // namespace testsupport
