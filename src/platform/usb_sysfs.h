#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the kernel's device tree (sysfs) says about the attached USB serial devices.

namespace platform {

/// Root of the device tree: $OXALUNE_SYSFS_ROOT when set and not empty, else /sys.
std::string SysfsRoot();

/// One USB serial terminal, ttyUSBn.
struct UsbSerialPort {
    int32_t ttyNumber = -1;    ///< n of ttyUSBn
    std::string driver;        ///< the usb-serial driver serving it ("cp210x" for the bridges)
    std::string usbDevice;     ///< directory of the USB device it belongs to
    std::string usbDeviceName; ///< that directory's name, e.g. 1-1.2
    int interfaceNumber = 0;   ///< USB interface of the terminal
    int interfaceCount = 1;    ///< interfaces of the USB device
    bool hasIds = false;       ///< vendor and product id could be read
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool hasSerial = false; ///< the USB device reports a serial number
    std::string serial;     ///< its serial number, without the line end
};

/// The USB serial terminals below root/bus/usb-serial/devices, by ascending tty number.
std::vector<UsbSerialPort> ScanUsbSerialPorts(const std::string& sysfsRoot);

} // namespace platform
