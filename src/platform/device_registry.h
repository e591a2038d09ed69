#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/usb_sysfs.h"

namespace platform {

/// The system's device registry below the machine root: keys named by paths whose parts are
/// separated by backslashes (a trailing one is allowed), matched without regard to case.
class DeviceRegistry {
public:
    virtual ~DeviceRegistry() = default;

    /// True when the key exists.
    virtual bool KeyExists(const std::string& path) = 0;
    /// Name of the index-th subkey of path; false past the last one or for a missing key.
    virtual bool EnumSubkey(const std::string& path, uint32_t index, std::string& name) = 0;
    /// Text value named name of the key path; false when the key or the value is missing.
    virtual bool QueryText(const std::string& path, const std::string& name,
                           std::string& value) = 0;
};

/// The registry as the device tree shows it, for the USB serial terminals:
///   SYSTEM\CurrentControlSet\Enum\USB\VID_vvvv&PID_pppp\INSTANCE\Device Parameters
/// with the text value PortName = "COM<n+1>" for ttyUSBn. INSTANCE is the device's serial number
/// with spaces turned to underscores; it is the device-tree name (e.g. 1-2) for a device without
/// one, and for a device whose serial number an earlier device already carries. A device with
/// several interfaces lists each interface i with a terminal under
///   VID_vvvv&PID_pppp&MI_ii\INSTANCE_ii
/// A snapshot taken at construction.
class SysfsDeviceRegistry : public DeviceRegistry {
public:
    explicit SysfsDeviceRegistry(const std::string& sysfsRoot = SysfsRoot());

    bool KeyExists(const std::string& path) override;
    bool EnumSubkey(const std::string& path, uint32_t index, std::string& name) override;
    bool QueryText(const std::string& path, const std::string& name, std::string& value) override;

private:
    struct Key {
        std::vector<std::string> subkeys;
        std::map<std::string, std::string> values; // by lower-case name
    };
    Key& AddKey(const std::string& path);
    const Key* Find(const std::string& path) const;

    std::map<std::string, Key> m_keys; // by normalised lower-case path
};

} // namespace platform
