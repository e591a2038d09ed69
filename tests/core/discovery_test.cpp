/*
 * Tests device::FindDevicePorts, which returns the COM numbers of the wanted USB serial bridges.
 * It is first run against a fake sysfs tree through the Sysfs backends, then against the scripted
 * FakeBridges and FakeRegistry. The search opens each bridge from the library, keeps those whose
 * vendor and product id match, and looks up the port under a registry key built from the ids and
 * the serial number, closing each bridge again. When a bridge cannot be opened, or two bridges
 * give one port, it also walks the registry's instance keys and keeps only ports the probe
 * callback accepts. The return value says whether any port was found.
 */
#include "device/discovery.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "../support/fake_sysfs.h"
#include "platform/bridge_library.h"
#include "platform/device_registry.h"

namespace {

using testsupport::FakeSysfs;
using testsupport::TempDir;

constexpr uint16_t kVid = device::kBridgeVendorId;
constexpr uint16_t kPid = device::kBridgeProductId;

// The vector starts as {99}, so exact expected lists also show that FindDevicePorts replaces what
// it held. The probe accepts every port and records it when asked.
std::vector<int32_t> Search(const FakeSysfs& sysfs, std::vector<int32_t>* probed = nullptr) {
    platform::SysfsBridgeLibrary bridges(sysfs.Root().string());
    platform::SysfsDeviceRegistry registry(sysfs.Root().string());
    const device::DiscoveryBackends backends{bridges,
                                             registry,
                                             [probed](int32_t com) {
                                                 if (probed)
                                                     probed->push_back(com);
                                                 return true;
                                             },
                                             device::PlatformFamily::kNt,
                                             {}};
    std::vector<int32_t> ports{99};
    const bool found = device::FindDevicePorts(ports, backends);
    EXPECT_EQ(found, !ports.empty());
    return ports;
}

TEST(DiscoveryOnDeviceTree, FindsBridgesByIdentityAndSerialNumber) {
    TempDir dir;
    FakeSysfs sysfs(dir.Path());
    // The first argument is the tty index, and the tests expect COM = index + 1: indices 0 and 3
    // give {1, 4}.
    sysfs.AddPort(0, "1-1", kVid, kPid, "0001");
    sysfs.AddPort(1, "1-2", kVid, 0xEA70, "0002");          // another product of the maker
    sysfs.AddPort(2, "1-3", 0x0403, 0x6001, "FT1", "ftdi"); // another maker's bridge
    sysfs.AddPort(3, "1-4", kVid, kPid, "0004");
    std::vector<int32_t> probed;
    EXPECT_EQ(Search(sysfs, &probed), (std::vector<int32_t>{1, 4}));
    EXPECT_TRUE(probed.empty()) << "nothing failed, so no port is probed";
}

TEST(DiscoveryOnDeviceTree, SerialNumberWithSpaceAndCompositeBridge) {
    TempDir dir;
    FakeSysfs sysfs(dir.Path());
    sysfs.AddPort(2, "2-1", kVid, kPid, "AB 12");
    // A bridge with two interfaces is found through interface 0.
    sysfs.AddPort(5, "2-2", kVid, kPid, "DUAL", "cp210x", 0, 2);
    sysfs.AddPort(6, "2-2", kVid, kPid, "DUAL", "cp210x", 1, 2);
    // Index 2 gives COM 3, and the interface-0 port at index 5 gives COM 6. Interface 1 at index 6
    // is not offered.
    EXPECT_EQ(Search(sysfs), (std::vector<int32_t>{3, 6}));

    platform::SysfsDeviceRegistry registry(sysfs.Root().string());
    // In the key, the space in "AB 12" becomes an underscore, and a lookup by "AB12" finds
    // nothing.
    std::string portName;
    EXPECT_TRUE(registry.QueryText(
        "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_10c4&Pid_ea60\\AB_12\\Device Parameters\\",
        "PortName", portName));
    EXPECT_EQ(portName, "COM3");
    EXPECT_EQ(device::LookupPortBySerial(registry, kVid, kPid, "AB 12"), 3);
    EXPECT_EQ(device::LookupPortBySerial(registry, kVid, kPid, "AB12"), -1);
}

TEST(DiscoveryOnDeviceTree, BridgesSharingASerialNumberOrWithoutOneAreAllOffered) {
    TempDir dir;
    FakeSysfs sysfs(dir.Path());
    sysfs.AddPort(0, "1-1", kVid, kPid, "0001");
    sysfs.AddPort(1, "1-2", kVid, kPid, "0001");
    sysfs.AddPort(2, "1-3", kVid, kPid, "", "cp210x", 0, 1, false);
    std::vector<int32_t> probed;
    // A shared serial number and a bridge without one send the search to the walk, which probes
    // each of the three ports and keeps all of them.
    EXPECT_EQ(Search(sysfs, &probed), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(probed, (std::vector<int32_t>{1, 2, 3})) << "the walk's ports are checked";

    // A single bridge without a serial number is found too.
    TempDir single;
    FakeSysfs alone(single.Path());
    alone.AddPort(4, "2-1", kVid, kPid, "", "cp210x", 0, 1, false);
    EXPECT_EQ(Search(alone), (std::vector<int32_t>{5}));
}

TEST(DiscoveryOnDeviceTree, EmptyOrMissingTreeFindsNothing) {
    TempDir dir;
    FakeSysfs sysfs(dir.Path());
    EXPECT_TRUE(Search(sysfs).empty());
    // A root that does not exist counts as zero bridges with success, not as a failure.
    platform::SysfsBridgeLibrary bridges((dir.Path() / "absent").string());
    uint32_t count = 7;
    EXPECT_TRUE(bridges.GetNumDevices(count));
    EXPECT_EQ(count, 0u);
}

TEST(DiscoveryOnDeviceTree, DefaultSearchReadsTheTreeNamedByTheEnvironment) {
    TempDir dir;
    FakeSysfs sysfs(dir.Path());
    sysfs.AddPort(0, "1-1", kVid, kPid, "0001");
    ::setenv("OXALUNE_SYSFS_ROOT", sysfs.Root().c_str(), 1);
    std::vector<int32_t> ports;
    // Without a backends argument, the search reads the tree under OXALUNE_SYSFS_ROOT; the
    // variable is unset before the checks.
    const bool found = device::FindDevicePorts(ports);
    ::unsetenv("OXALUNE_SYSFS_ROOT");
    EXPECT_TRUE(found);
    EXPECT_EQ(ports, (std::vector<int32_t>{1}));
}

/// A scripted bridge library: one entry per bridge.
struct FakeBridge {
    // A bridge with opens false makes Open fail, which counts as a failure and starts the registry
    // walk.
    bool opens = true;
    uint16_t vendorId = kVid;
    uint16_t productId = kPid;
    std::string serial;
};

class FakeBridges : public platform::BridgeLibrary {
public:
    std::vector<FakeBridge> bridges;
    bool countFails = false;
    // Holds every handle given out and not yet closed, so an empty set after a search means each
    // opened bridge was closed.
    std::set<Handle> open;

    // The count is set even when countFails is true; only the return value reports the failure.
    bool GetNumDevices(uint32_t& count) override {
        count = static_cast<uint32_t>(bridges.size());
        return !countFails;
    }
    bool Open(uint32_t index, Handle& handle) override {
        if (!bridges[index].opens)
            return false;
        // Handles are index + 1, so no handle is 0 and the getters map back with h - 1.
        handle = index + 1;
        open.insert(handle);
        return true;
    }
    bool GetProductId(Handle h, uint16_t& id) override {
        id = bridges[h - 1].productId;
        return true;
    }
    bool GetVendorId(Handle h, uint16_t& id) override {
        id = bridges[h - 1].vendorId;
        return true;
    }
    bool GetSerialNumber(Handle h, std::string& serial) override {
        serial = bridges[h - 1].serial;
        return true;
    }
    void Close(Handle h) override { open.erase(h); }
};

/// A registry given as key path -> PortName value (an empty value: the key without the value).
class FakeRegistry : public platform::DeviceRegistry {
public:
    using Instances = std::vector<std::pair<std::string, std::string>>;
    explicit FakeRegistry(Instances instances) : m_instances(std::move(instances)) {}
    static std::string Base() { return "SYSTEM\\CurrentControlSet\\Enum\\USB\\"; }

    // The prefix test rfind(path, 0) == 0 makes any leading part of an instance's Device
    // Parameters path count as existing, with or without Base() in front. The two fixed ancestor
    // paths also exist.
    bool KeyExists(const std::string& path) override {
        for (const auto& [key, value] : m_instances) {
            if ((key + "\\Device Parameters\\").rfind(path, 0) == 0 ||
                (Base() + key + "\\Device Parameters\\").rfind(path, 0) == 0)
                return true;
        }
        return path == "SYSTEM\\CurrentControlSet\\" || path == Base();
    }
    // Lists, in instance order, the rest of each full key that starts with path. The rest is not
    // cut at the next backslash, so enumerating Base() yields names like "Vid_10c4&Pid_ea60\\S1".
    bool EnumSubkey(const std::string& path, uint32_t index, std::string& name) override {
        std::vector<std::string> names;
        for (const auto& [key, value] : m_instances) {
            const std::string full = Base() + key;
            if (full.rfind(path, 0) == 0)
                names.push_back(full.substr(path.size()));
        }
        if (index >= names.size())
            return false;
        name = names[index];
        return true;
    }
    // Only PortName under an instance's exact Device Parameters path answers, and an instance
    // given an empty port name answers false.
    bool QueryText(const std::string& path, const std::string& name, std::string& value) override {
        for (const auto& [key, portName] : m_instances) {
            if (Base() + key + "\\Device Parameters\\" == path && name == "PortName" &&
                !portName.empty()) {
                value = portName;
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_instances;
};

struct SearchResult {
    bool found;
    std::vector<int32_t> ports;
    std::vector<int32_t> probed;
};

// The probe records every COM it is asked about and accepts only those in openable; messages go to
// told when it is given.
SearchResult RunSearch(FakeBridges& bridges, FakeRegistry& registry,
                       std::set<int32_t> openable = {},
                       device::PlatformFamily family = device::PlatformFamily::kNt,
                       std::u16string* told = nullptr) {
    SearchResult result{};
    const device::DiscoveryBackends backends{bridges, registry,
                                             [&](int32_t com) {
                                                 result.probed.push_back(com);
                                                 return openable.count(com) > 0;
                                             },
                                             family,
                                             [told](const std::u16string& m) {
                                                 if (told)
                                                     *told = m;
                                             }};
    result.found = device::FindDevicePorts(result.ports, backends);
    return result;
}

TEST(DiscoveryAlgorithm, PortsBySerialInBridgeOrder) {
    FakeBridges bridges;
    bridges.bridges = {{true, kVid, kPid, "S1"}, {true, kVid, kPid, "S2"}};
    FakeRegistry registry(FakeRegistry::Instances{{"Vid_10c4&Pid_ea60\\S1", "COM12"},
                                                  {"Vid_10c4&Pid_ea60\\S2", "COM3"}});
    const auto r = RunSearch(bridges, registry);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.ports, (std::vector<int32_t>{12, 3}));
    EXPECT_TRUE(bridges.open.empty()) << "every opened bridge is closed";
}

TEST(DiscoveryAlgorithm, FailuresTriggerRegistryWalkAndKeepOpenablePorts) {
    // Bridge 0 cannot be opened; bridge 1 is found by serial. The walk adds the others.
    FakeBridges bridges;
    bridges.bridges = {{false, kVid, kPid, "X"}, {true, kVid, kPid, "S2"}};
    FakeRegistry registry(
        FakeRegistry::Instances{{"Vid_10c4&Pid_ea60\\S1", "COM3"},
                                {"Vid_10c4&Pid_ea60\\S2", "COM12"},
                                {"Vid_10c4&Pid_ea60\\S3", "COM4"},
                                {"Vid_10c4&Pid_ea60\\S4", ""}}); // no PortName: skipped
    const auto r = RunSearch(bridges, registry, {12, 4});
    // COM12, found by serial for bridge 1, comes first; the walk then adds COM3 and COM4. COM12 is
    // not probed twice, and S4 has no port. Only the openable 12 and 4 are kept.
    EXPECT_EQ(r.probed, (std::vector<int32_t>{12, 3, 4}));
    EXPECT_EQ(r.ports, (std::vector<int32_t>{12, 4}));
}

TEST(DiscoveryAlgorithm, DuplicatePortCountsAsFailure) {
    FakeBridges bridges;
    bridges.bridges = {{true, kVid, kPid, "S1"}, {true, kVid, kPid, "S1"}};
    FakeRegistry registry(FakeRegistry::Instances{{"Vid_10c4&Pid_ea60\\S1", "COM5"}});
    // Both bridges give COM5, so the duplicate is dropped. Because a duplicate counts as a
    // failure, the single port is still probed.
    const auto r = RunSearch(bridges, registry, {5});
    EXPECT_EQ(r.ports, (std::vector<int32_t>{5}));
    EXPECT_EQ(r.probed, (std::vector<int32_t>{5})) << "the duplicate started the walk and filter";
}

TEST(DiscoveryAlgorithm, CompositeKeyIsTriedFirst) {
    FakeBridges bridges;
    bridges.bridges = {{true, kVid, kPid, "S 1"}};
    // The key with "&Mi_00" and the serial plus "_00" is used before the plain key, giving COM7
    // rather than COM8.
    FakeRegistry registry(FakeRegistry::Instances{{"Vid_10c4&Pid_ea60&Mi_00\\S_1_00", "COM7"},
                                                  {"Vid_10c4&Pid_ea60\\S_1", "COM8"}});
    EXPECT_EQ(RunSearch(bridges, registry).ports, (std::vector<int32_t>{7}));
}

TEST(DiscoveryAlgorithm, RejectedBridgesAndFailingLibrary) {
    FakeBridges bridges;
    // One bridge has a wrong product id and the other a wrong vendor id. Neither is used, although
    // a key for S1 exists.
    bridges.bridges = {{true, kVid, 0xEA61, "S1"}, {true, 0x10C5, kPid, "S1"}};
    FakeRegistry registry(FakeRegistry::Instances{{"Vid_10c4&Pid_ea60\\S1", "COM5"}});
    auto r = RunSearch(bridges, registry);
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.ports.empty());

    bridges.bridges = {{true, kVid, kPid, "S1"}};
    // A failing count ends the search with nothing found, although the bridge itself would match.
    bridges.countFails = true;
    EXPECT_FALSE(RunSearch(bridges, registry).found);
}

TEST(DiscoveryAlgorithm, PlatformFamilies) {
    FakeBridges bridges;
    bridges.bridges = {{true, kVid, kPid, "S1"}};
    FakeRegistry registry(FakeRegistry::Instances{{"Vid_10c4&Pid_ea60\\S1", "COM5"}});
    std::u16string told;
    // On the Win9x family the search reports a message and opens no bridge. The other family finds
    // nothing either.
    auto r = RunSearch(bridges, registry, {}, device::PlatformFamily::kWin9x, &told);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(told, u"This software does not support win9x!");
    EXPECT_TRUE(bridges.open.empty());
    r = RunSearch(bridges, registry, {}, device::PlatformFamily::kOther);
    EXPECT_FALSE(r.found);
}

TEST(DiscoveryAlgorithm, PortNameParsing) {
    // The cases fit reading the leading digits after the first three characters, with 0 when there
    // are none: "COM7a" gives 7 and "LPT1" gives 1.
    const std::pair<const char*, int32_t> cases[] = {
        {"COM5", 5}, {"COM12", 12}, {"COM", 0}, {"", 0}, {"COMx", 0}, {"COM7a", 7}, {"LPT1", 1},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(device::ParsePortName(text), port) << text;
}

TEST(DiscoveryAlgorithm, OpenabilityNeedsAnExistingTerminal) {
    TempDir dir;
    // ttyUSB0 is where COM 1 is looked for in this directory, but here it is a regular file. COM 2
    // has nothing, and COM 0 is refused.
    std::ofstream(dir.Path() / "ttyUSB0") << "not a terminal";
    ::setenv("OXALUNE_DEV_DIR", dir.Path().c_str(), 1);
    EXPECT_FALSE(device::IsPortOpenable(1)) << "a plain file is no port";
    EXPECT_FALSE(device::IsPortOpenable(2)) << "missing";
    EXPECT_FALSE(device::IsPortOpenable(0));
    ::unsetenv("OXALUNE_DEV_DIR");
}

} // namespace
