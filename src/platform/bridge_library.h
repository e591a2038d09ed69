#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/usb_sysfs.h"

namespace platform {

/// The USB-to-UART bridges' enumeration library: counts the attached bridges and reads the USB
/// identity and serial number of each. Every call but Close reports success by its result.
class BridgeLibrary {
public:
    using Handle = uint32_t;
    virtual ~BridgeLibrary() = default;

    /// Number of attached bridges.
    virtual bool GetNumDevices(uint32_t& count) = 0;
    /// Opens bridge index (0-based, below the count).
    virtual bool Open(uint32_t index, Handle& handle) = 0;
    virtual bool GetProductId(Handle handle, uint16_t& id) = 0;
    virtual bool GetVendorId(Handle handle, uint16_t& id) = 0;
    /// The serial number as ASCII bytes, as long as the bridge reports it.
    virtual bool GetSerialNumber(Handle handle, std::string& serial) = 0;
    virtual void Close(Handle handle) = 0;
};

/// The library on the device tree: the bridges are the USB devices with a terminal served by
/// the cp210x driver, in the order of their first terminal.
class SysfsBridgeLibrary : public BridgeLibrary {
public:
    explicit SysfsBridgeLibrary(std::string sysfsRoot = SysfsRoot());

    bool GetNumDevices(uint32_t& count) override;
    bool Open(uint32_t index, Handle& handle) override;
    bool GetProductId(Handle handle, uint16_t& id) override;
    bool GetVendorId(Handle handle, uint16_t& id) override;
    bool GetSerialNumber(Handle handle, std::string& serial) override;
    void Close(Handle handle) override;

private:
    const UsbSerialPort* Bridge(Handle handle) const;

    std::string m_root;
    std::vector<UsbSerialPort> m_bridges; // one terminal per bridge, from the last count
    std::vector<bool> m_opened;
};

} // namespace platform
