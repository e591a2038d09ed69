/*
 * Implements BridgeLibrary on the sysfs device tree. GetNumDevices rescans the USB serial ports,
 * keeps one port for each USB device served by cp210x and resets every open flag. Open and the
 * getters then work on that snapshot by index, and a handle is the index plus one.
 */
#include "platform/bridge_library.h"

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {
const char kBridgeDriver[] = "cp210x";
}

SysfsBridgeLibrary::SysfsBridgeLibrary(std::string sysfsRoot) : m_root(std::move(sysfsRoot)) {}

bool SysfsBridgeLibrary::GetNumDevices(uint32_t& count) {
    m_bridges.clear();
    for (auto& port : ScanUsbSerialPorts(m_root)) {
        if (port.driver != kBridgeDriver)
            continue;
        // A bridge with several terminals is kept once, as its first scanned terminal.
        const bool known =
            std::any_of(m_bridges.begin(), m_bridges.end(),
                        [&](const UsbSerialPort& b) { return b.usbDevice == port.usbDevice; });
        if (!known)
            m_bridges.push_back(std::move(port));
    }
    // Every flag is cleared, so a handle opened before the recount no longer reads anything.
    m_opened.assign(m_bridges.size(), false);
    count = static_cast<uint32_t>(m_bridges.size());
    return true;
}

bool SysfsBridgeLibrary::Open(uint32_t index, Handle& handle) {
    if (index >= m_bridges.size())
        return false;
    // A bridge unplugged since it was counted cannot be opened.
    std::error_code ec;
    if (!std::filesystem::exists(m_bridges[index].usbDevice, ec))
        return false;
    m_opened[index] = true;
    // Index 0 gives handle 1, so 0 never names a bridge.
    handle = index + 1;
    return true;
}

const UsbSerialPort* SysfsBridgeLibrary::Bridge(Handle handle) const {
    // Besides a handle that is out of range, this refuses one that was never opened or has been
    // closed.
    if (handle == 0 || handle > m_bridges.size() || !m_opened[handle - 1])
        return nullptr;
    return &m_bridges[handle - 1];
}

bool SysfsBridgeLibrary::GetProductId(Handle handle, uint16_t& id) {
    const UsbSerialPort* bridge = Bridge(handle);
    if (!bridge || !bridge->hasIds)
        return false;
    id = bridge->productId;
    return true;
}

bool SysfsBridgeLibrary::GetVendorId(Handle handle, uint16_t& id) {
    const UsbSerialPort* bridge = Bridge(handle);
    if (!bridge || !bridge->hasIds)
        return false;
    id = bridge->vendorId;
    return true;
}

bool SysfsBridgeLibrary::GetSerialNumber(Handle handle, std::string& serial) {
    const UsbSerialPort* bridge = Bridge(handle);
    if (!bridge || !bridge->hasSerial)
        return false;
    serial = bridge->serial;
    return true;
}

void SysfsBridgeLibrary::Close(Handle handle) {
    // Only the flag is cleared; a handle of 0 or one past the count is ignored.
    if (handle != 0 && handle <= m_opened.size())
        m_opened[handle - 1] = false;
}

} // namespace platform
