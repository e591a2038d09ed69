/*
 * Builds an in-memory registry tree of the USB serial ports at construction and answers key,
 * subkey and value queries on it. Every key sits in one map under its lower-cased,
 * backslash-joined path, and each key lists its children's names in the case and order in which
 * they were first added. Lookups normalise the query path the same way, so a doubled or trailing
 * backslash, or a difference in case, still finds the key.
 */
#include "platform/device_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

/// The parts of a key path.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Joins the first count parts, which lets AddKey build the path of each ancestor.
std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            path += '\\';
        path += parts[i];
    }
    return path;
}

std::string Normalised(const std::string& path) {
    const auto parts = Split(path);
    return Lower(Join(parts, parts.size()));
}

std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Masks to the low byte, so the result always has two digits.
std::string Hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

} // namespace

SysfsDeviceRegistry::SysfsDeviceRegistry(const std::string& sysfsRoot) {
    const std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB";
    AddKey(usb);
    std::map<std::string, std::string> instanceOwner; // key -> USB device it belongs to
    for (const auto& port : ScanUsbSerialPorts(sysfsRoot)) {
        if (!port.hasIds)
            continue;
        // Vendor and product ids appear as four upper-case hex digits; 0x10c4 and 0xea60, for
        // example, give VID_10C4&PID_EA60.
        std::string device = "VID_" + Hex4(port.vendorId) + "&PID_" + Hex4(port.productId);
        // The MI suffix and the instance suffix are added only for devices with more than one
        // interface, keeping the two names in step.
        if (port.interfaceCount > 1)
            device += "&MI_" + Hex2(port.interfaceNumber);
        const auto parametersOf = [&](std::string instance) {
            std::replace(instance.begin(), instance.end(), ' ', '_');
            if (port.interfaceCount > 1)
                instance += "_" + Hex2(port.interfaceNumber);
            return usb + "\\" + device + "\\" + instance + "\\Device Parameters";
        };
        // The serial number is used when there is one, and otherwise the device-tree name.
        std::string parameters = parametersOf(port.hasSerial ? port.serial : port.usbDeviceName);
        // Owners are keyed by normalised path, so serial numbers that differ only in case collide,
        // just as they would as registry keys.
        const auto owner = instanceOwner.find(Normalised(parameters));
        if (owner != instanceOwner.end() && owner->second != port.usbDevice) {
            // Another USB device carries the same serial number (cheap bridges often all say
            // "0001"): this one is listed under its place in the device tree, as a device
            // without a serial number is, so that no bridge goes missing.
            parameters = parametersOf(port.usbDeviceName);
        }
        // Ports come by ascending number: an instance with several terminals names its first.
        if (!instanceOwner.emplace(Normalised(parameters), port.usbDevice).second)
            continue;
        // The port number is ttyNumber plus one, so ttyUSB0 gives COM1; the value name is written
        // in lower case because QueryText lowers the name it looks for.
        AddKey(parameters).values["portname"] = "COM" + std::to_string(port.ttyNumber + 1);
    }
}

SysfsDeviceRegistry::Key& SysfsDeviceRegistry::AddKey(const std::string& path) {
    const auto parts = Split(path);
    // The empty path is the root, and each new key is recorded once as a subkey of its parent, in
    // its original case.
    Key* key = &m_keys[""];
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string lower = Lower(Join(parts, i + 1));
        // isNew is read before operator[], because that call creates the entry.
        const bool isNew = m_keys.find(lower) == m_keys.end();
        Key& child = m_keys[lower];
        if (isNew)
            key->subkeys.push_back(parts[i]);
        key = &child;
    }
    return *key;
}

const SysfsDeviceRegistry::Key* SysfsDeviceRegistry::Find(const std::string& path) const {
    // Normalising here means "A\B\" and "a\\b" find the same key.
    const auto it = m_keys.find(Normalised(path));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool SysfsDeviceRegistry::KeyExists(const std::string& path) {
    return Find(path) != nullptr;
}

bool SysfsDeviceRegistry::EnumSubkey(const std::string& path, uint32_t index, std::string& name) {
    const Key* key = Find(path);
    if (!key || index >= key->subkeys.size())
        return false;
    name = key->subkeys[index];
    return true;
}

bool SysfsDeviceRegistry::QueryText(const std::string& path, const std::string& name,
                                    std::string& value) {
    const Key* key = Find(path);
    if (!key)
        return false;
    // Value names are matched in lower case, the form in which the constructor stores them.
    const auto it = key->values.find(Lower(name));
    if (it == key->values.end())
        return false;
    value = it->second;
    return true;
}

} // namespace platform
