#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class BridgeLibrary;
class DeviceRegistry;
} // namespace platform

namespace device {

/// USB identity of the accepted bridges.
constexpr uint16_t kBridgeVendorId = 0x10C4;
constexpr uint16_t kBridgeProductId = 0xEA60;

/// The family of the running system, as the version check sees it.
enum class PlatformFamily {
    kNt,    ///< looks up each bridge's port by its serial number (this system's family)
    kWin9x, ///< refused
    kOther, ///< bridges contribute no port through their serial number
};

/// What the port search runs on.
struct DiscoveryBackends {
    platform::BridgeLibrary& bridges;
    platform::DeviceRegistry& registry;
    /// Whether a COM number can be opened now (IsPortOpenable by default).
    std::function<bool(int32_t com)> isPortOpenable;
    PlatformFamily family = PlatformFamily::kNt;
    /// Told "This software does not support win9x!" when the family is refused; may be empty.
    std::function<void(const std::u16string& message)> notify;
};

/// COM numbers of the attached bridges, in the order found, without duplicates; true when at
/// least one was found. Runs on the device tree ($OXALUNE_SYSFS_ROOT or /sys).
bool FindDevicePorts(std::vector<int32_t>& ports);

/// The same search on the given backends.
bool FindDevicePorts(std::vector<int32_t>& ports, const DiscoveryBackends& backends);

/// COM number of the bridge instance with this identity and serial number (spaces are looked up
/// as underscores); -1 when no instance or no port name was found.
int32_t LookupPortBySerial(platform::DeviceRegistry& registry, uint16_t vendorId,
                           uint16_t productId, const std::string& serial);

/// COM numbers of every instance of this identity, in the registry's order.
std::vector<int32_t> ListPortsOfDevice(platform::DeviceRegistry& registry, uint16_t vendorId,
                                       uint16_t productId);

/// COM number of a port name such as "COM12": the text after its first three characters read as
/// a decimal integer; 0 when no number follows.
int32_t ParsePortName(const std::string& portName);

/// True when COM number com exists and can be opened exclusively now; it is closed again at once.
bool IsPortOpenable(int32_t com);

} // namespace device
