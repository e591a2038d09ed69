#include "platform/serial_device.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

bool BaudConstant(uint32_t baud, speed_t& speed) {
    struct Rate {
        uint32_t baud;
        speed_t speed;
    };
    static const Rate kRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000},
    };
    for (const auto& rate : kRates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

/// True for the terminal side of a pseudo-terminal (Unix 98 numbering).
bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned deviceMajor = major(info.st_rdev);
    return deviceMajor >= 136 && deviceMajor <= 143;
}

} // namespace

std::vector<int> OtherProcessesHolding(const std::string& devicePath) {
    std::vector<int> holders;
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return holders;
    const int self = static_cast<int>(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holders;
    while (const dirent* process = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds)
            continue; // gone, or another user's
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat open {};
            const std::string link = fdDir + "/" + fd->d_name;
            if (::stat(link.c_str(), &open) == 0 && S_ISCHR(open.st_mode) &&
                open.st_rdev == device.st_rdev) {
                holders.push_back(static_cast<int>(pid));
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return holders;
}

std::string ComDevicePath(int32_t com) {
    if (com < 1)
        return {};
    const char* dir = std::getenv("OXALUNE_DEV_DIR");
    std::string path = (dir && *dir) ? dir : "/dev";
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + "/ttyUSB" + std::to_string(com - 1);
}

bool SerialDevice::Open(const std::string& path) {
    Close();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // TIOCEXCL keeps other programs out but not a privileged one; the lock keeps out every
    // opener that asks for it, ourselves included.
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    // A holder that took no lock would read half of the bytes. A pseudo-terminal is always held
    // by the program playing the device, so only real lines are checked.
    if (!IsPseudoTerminal(fd) && !OtherProcessesHolding(path).empty()) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        errno = EBUSY;
        return false;
    }
    m_fd = fd;
    return true;
}

bool MakeLineSettings(termios& tio, uint32_t baud, uint8_t byteSize, uint8_t parity,
                      uint8_t stopBits) {
    speed_t speed;
    if (!BaudConstant(baud, speed) || byteSize < 5 || byteSize > 8 || parity > kParitySpace ||
        stopBits > kTwoStopBits)
        return false;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[byteSize - 5];
    switch (parity) {
    case kParityOdd:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case kParityEven:
        tio.c_cflag |= PARENB;
        break;
    case kParityMark:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case kParitySpace:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // With a parity check, bytes that fail it (or arrive with a framing error) are dropped
    // (IGNPAR): without it the terminal would hand them on as 0x00, a byte the device never
    // sent. The parser finds the next frame after a lost byte.
    if (parity != kParityNone)
        tio.c_iflag |= INPCK | IGNPAR;
    if (stopBits != kOneStopBit)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0;
}

bool SerialDevice::ApplyLineSettings(uint32_t baud, uint8_t byteSize, uint8_t parity,
                                     uint8_t stopBits) {
    termios tio{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
        return false;
    if (!MakeLineSettings(tio, baud, byteSize, parity, stopBits))
        return false;
    if (::tcsetattr(m_fd, TCSANOW, &tio) == 0)
        return true;
    // A pseudo-terminal (a simulated device) has no parity nor byte size: it keeps 8 bits
    // without parity, which the C library reports as a failure. The rest must have been applied.
    termios applied{};
    return errno == EINVAL && IsPseudoTerminal(m_fd) && ::tcgetattr(m_fd, &applied) == 0 &&
           ::cfgetospeed(&applied) == ::cfgetospeed(&tio) && applied.c_iflag == tio.c_iflag &&
           applied.c_lflag == tio.c_lflag;
}

bool SerialDevice::Purge() {
    return m_fd >= 0 && ::tcflush(m_fd, TCIOFLUSH) == 0;
}

int32_t SerialDevice::BytesWaiting() const {
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

int32_t SerialDevice::Read(uint8_t* buffer, size_t maximum) {
    if (m_fd < 0)
        return -1;
    if (maximum == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, maximum);
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

size_t SerialDevice::Write(const uint8_t* bytes, size_t length, int timeoutMs) {
    if (m_fd < 0)
        return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(m_fd, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return written;
}

void SerialDevice::Close() {
    if (m_fd < 0)
        return;
    // The exclusive mode outlives this descriptor when someone else holds the terminal open.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
