/*
 * Finds the serial ports of the device's USB bridges. FindDevicePorts asks the bridge library for
 * each attached bridge, keeps those whose product and vendor ids match kBridgeProductId and
 * kBridgeVendorId, and on the NT path looks up each one's port by serial number under the USB enum
 * registry key. A bridge that would not open, an identified bridge without a serial number, or a
 * port found twice counts as a failure. Any failure starts a registry walk over every instance of
 * the bridge id, whose ports are merged in and then filtered by isPortOpenable. The overload
 * without backends runs this with the sysfs backends on the NT path.
 */
#include "device/discovery.h"

#include <algorithm>
#include <cstdio>

#include "platform/bridge_library.h"
#include "platform/device_registry.h"
#include "platform/serial_device.h"

namespace device {

namespace {

constexpr size_t kSerialNumberCapacity = 63;
constexpr size_t kPortNameCapacity = 100;
const char kUsbEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\";

// Every format gets vendorId, productId and text in that order, so the ids must come first as %04x
// and the text as %s. Formats without %s leave the text unused, and snprintf cuts anything beyond
// 511 characters.
std::string Format(const char* format, uint16_t vendorId, uint16_t productId,
                   const std::string& text = std::string()) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, vendorId, productId, text.c_str());
    return buffer;
}

bool Contains(const std::vector<int32_t>& ports, int32_t port) {
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

/// Reads the "PortName" of a "Device Parameters" key into port; false when it has none.
bool ReadPortName(platform::DeviceRegistry& registry, const std::string& key, int32_t& port) {
    std::string value;
    if (!registry.QueryText(key, "PortName", value))
        return false;
    // The value is cut to kPortNameCapacity characters before it is parsed.
    if (value.size() > kPortNameCapacity)
        value.resize(kPortNameCapacity);
    port = ParsePortName(value);
    return true;
}

} // namespace

// Skips the first three characters, then blanks and an optional sign, then reads decimal digits:
// "COM7" gives 7 and "COM 12x" gives 12. A name of three characters or fewer, one with no digits
// there, or a value above INT32_MAX gives 0.
int32_t ParsePortName(const std::string& portName) {
    if (portName.size() <= 3)
        return 0;
    size_t i = 3;
    while (i < portName.size() && (portName[i] == ' ' || portName[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < portName.size() && (portName[i] == '+' || portName[i] == '-'))
        negative = portName[i++] == '-';
    int64_t value = 0;
    for (; i < portName.size() && portName[i] >= '0' && portName[i] <= '9'; ++i) {
        value = value * 10 + (portName[i] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t LookupPortBySerial(platform::DeviceRegistry& registry, uint16_t vendorId,
                           uint16_t productId, const std::string& serial) {
    if (!registry.KeyExists("SYSTEM\\CurrentControlSet\\") || !registry.KeyExists(kUsbEnumKey))
        return -1;
    // The instance name is the serial number with each space turned into an underscore.
    std::string instance = serial;
    std::replace(instance.begin(), instance.end(), ' ', '_');
    // Interface 0 of a composite bridge first, then a single-interface bridge.
    std::string key = kUsbEnumKey + Format("Vid_%04x&Pid_%04x&Mi_00\\%s_00\\Device Parameters\\",
                                           vendorId, productId, instance);
    if (!registry.KeyExists(key)) {
        key = kUsbEnumKey +
              Format("Vid_%04x&Pid_%04x\\%s\\Device Parameters\\", vendorId, productId, instance);
        if (!registry.KeyExists(key))
            return -1;
    }
    int32_t port = -1;
    return ReadPortName(registry, key, port) ? port : -1;
}

std::vector<int32_t> ListPortsOfDevice(platform::DeviceRegistry& registry, uint16_t vendorId,
                                       uint16_t productId) {
    std::vector<int32_t> ports;
    if (!registry.KeyExists(kUsbEnumKey))
        return ports;
    std::string device = kUsbEnumKey + Format("Vid_%04x&Pid_%04x&Mi_00\\", vendorId, productId);
    if (!registry.KeyExists(device)) {
        device = kUsbEnumKey + Format("Vid_%04x&Pid_%04x\\", vendorId, productId);
        if (!registry.KeyExists(device))
            return ports;
    }
    std::string instance;
    // EnumSubkey is called with index 0, 1, 2 and so on until it fails. Each subkey found is an
    // instance whose "Device Parameters" may name a port.
    for (uint32_t index = 0; registry.EnumSubkey(device, index, instance); ++index) {
        int32_t port = 0;
        // A value that names no port (COM0, garbage) offers nothing to connect to.
        if (ReadPortName(registry, device + instance + "\\Device Parameters\\", port) && port > 0)
            ports.push_back(port);
    }
    return ports;
}

bool FindDevicePorts(std::vector<int32_t>& ports, const DiscoveryBackends& backends) {
    ports.clear();
    uint32_t count = 0;
    // When the bridges cannot be counted, the result is false with ports left empty.
    if (!backends.bridges.GetNumDevices(count))
        return false;
    int failures = 0;
    for (uint32_t index = 0; index < count; ++index) {
        platform::BridgeLibrary::Handle handle = 0;
        if (!backends.bridges.Open(index, handle)) {
            ++failures;
            continue;
        }
        uint16_t productId = 0, vendorId = 0;
        std::string serial;
        // Evaluation stops early, so the vendor id is read only for a matching product id, and the
        // serial only for a full match.
        const bool identified =
            backends.bridges.GetProductId(handle, productId) && productId == kBridgeProductId &&
            backends.bridges.GetVendorId(handle, vendorId) && vendorId == kBridgeVendorId;
        const bool accepted = identified && backends.bridges.GetSerialNumber(handle, serial);
        if (identified && !accepted) {
            // A bridge of ours without a readable serial number: the registry walk finds it.
            ++failures;
        }
        if (accepted) {
            if (serial.size() > kSerialNumberCapacity)
                serial.resize(kSerialNumberCapacity);
            // The serial is capped at kSerialNumberCapacity, then cut at its first NUL.
            serial = serial.substr(0, serial.find('\0'));
            switch (backends.family) {
            case PlatformFamily::kNt: {
                const int32_t port =
                    LookupPortBySerial(backends.registry, vendorId, productId, serial);
                // A lookup that yields no port adds nothing and is not counted as a failure.
                if (port > 0) {
                    // A port already listed counts as a failure, which starts the registry walk.
                    if (Contains(ports, port))
                        ++failures;
                    else
                        ports.push_back(port);
                }
                break;
            }
            case PlatformFamily::kWin9x:
                // The current handle is closed before the early return. Whatever was found is
                // dropped and the result is false.
                backends.bridges.Close(handle);
                ports.clear();
                if (backends.notify)
                    backends.notify(u"This software does not support win9x!");
                return false;
            case PlatformFamily::kOther:
                break;
            }
        }
        backends.bridges.Close(handle);
    }
    // Ports found by serial number keep their place at the front, and walk ports already listed
    // are not added again.
    if (failures > 0) {
        // The accepted identity, not whatever a foreign bridge read last: the walk is meant to
        // find the bridges the serial-number path missed.
        for (const int32_t port :
             ListPortsOfDevice(backends.registry, kBridgeVendorId, kBridgeProductId)) {
            if (!Contains(ports, port))
                ports.push_back(port);
        }
        // Only ports that can be opened are worth offering: any other fails on connecting.
        if (backends.isPortOpenable) {
            // The openability filter runs only after a walk. When no walk is needed, ports found
            // by serial number are returned untested.
            ports.erase(
                std::remove_if(ports.begin(), ports.end(),
                               [&](int32_t port) { return !backends.isPortOpenable(port); }),
                ports.end());
        }
    }
    // True when at least one port is left.
    return !ports.empty();
}

bool FindDevicePorts(std::vector<int32_t>& ports) {
    platform::SysfsBridgeLibrary bridges;
    platform::SysfsDeviceRegistry registry;
    // This system takes the path of the NT family: ports by serial number.
    const DiscoveryBackends backends{bridges, registry, IsPortOpenable, PlatformFamily::kNt, {}};
    return FindDevicePorts(ports, backends);
}

bool IsPortOpenable(int32_t com) {
    platform::SerialDevice device;
    return device.Open(platform::ComDevicePath(com));
}

} // namespace device
