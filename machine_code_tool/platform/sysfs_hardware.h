// The kernel exports that the Linux hardware layer reads (hardware_linux.cpp), with their
// locations as parameters so that tests can point them at a fixture tree. Linux only; no wx.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hardware.h"

// The 8-byte header that Windows puts before the raw SMBIOS table (calling method 0, major and
// minor version, DMI revision, table length little-endian), built from the bytes of an SMBIOS
// entry point: the 64-bit "_SM3_" one, the 32-bit "_SM_" one or the legacy "_DMI_" one. Empty when
// the bytes are none of these or too short to hold the version.
std::string BuildFirmwareTableHeader(const std::string& entryPoint, std::uint32_t tableLength);

// The header built from the entry point file followed by the whole table file (on a live system
// /sys/firmware/dmi/tables/smbios_entry_point and .../DMI, which only root may read). Empty when
// either file cannot be read or the entry point is not recognised.
std::string ReadFirmwareTableFrom(const std::string& entryPointPath, const std::string& tablePath);

// The hardware address in the text of a sysfs `address` file ("02:fc:00:00:00:01\n"): the number
// of bytes it lists and the first MaxAdapterAddressLength of them, in an otherwise empty record.
// A text that is empty or not a list of two-digit hexadecimal bytes separated by ':' gives
// length 0.
AdapterRecord ParseHardwareAddress(const std::string& text);

// The adapters under a directory laid out like /sys/class/net, ordered by interface index (then
// name). Only interfaces backed by a device (an entry `device`) count: loopback, bridges, veth,
// tun/tap, ifb and the like come and go, and would change the machine code. Type
// WirelessAdapterType when the interface has a `wireless` or `phy80211` entry, else
// EthernetAdapterType; the address from its `address` file (length 0 when that cannot be read).
// Empty when the directory cannot be read.
std::vector<AdapterRecord> ReadAdapterRecordsFrom(const std::string& classNetPath);

// Every interface under such a directory, in the same order, named by its directory name; those
// that ReadAdapterRecordsFrom leaves out have m_backedByDevice false.
std::vector<AdapterInterface> ReadAdapterInterfacesFrom(const std::string& classNetPath);

// The container markers under a root directory laid out like / : the files /.dockerenv,
// /run/.containerenv and /run/systemd/container, and a container manager's name in
// /proc/self/cgroup (docker, kubepods, containerd, libpod, lxc). Each found one is named by its
// path below the root, the cgroup one with the manager's name after a colon.
std::vector<std::string> ReadContainerMarkersFrom(const std::string& rootPath);
