// Serial ports as Linux terminal devices (/dev/ttyACM0, /dev/ttyUSB0, a pseudo-terminal).
#pragma once

#include "platform/serial_port.h"

namespace qorvex {

// Opens a terminal device for the device link:
// - O_NOCTTY, so the port never becomes the program's controlling terminal, and
//   non-blocking, so neither the open nor a read waits for a carrier;
// - exclusive: TIOCEXCL keeps other processes from opening it, and an flock lock keeps
//   out those that TIOCEXCL does not stop (root ignores it) as long as they lock too;
// - raw termios at 115200 baud 8N1 without flow control; DTR and RTS cleared (a
//   pseudo-terminal has no modem lines and refuses that, which is ignored).
// Only character devices are opened (symbolic links are followed): a regular file, a
// folder, a named pipe, a socket or a block device is refused before anything is opened,
// with kOther and "not a serial device (a regular file)" and the like; a character device
// that is no terminal is closed again with "not a serial device (a character device that
// is no terminal)".
// Failures: kNotFound for a path that names nothing (ENOENT, ENOTDIR, ENXIO, ENODEV),
// kBusy for a port that another process holds (EBUSY, or the lock is taken), kOther with
// the errno text ("Permission denied (os error 13)") for the rest.
class TtySerialPortOpener final : public SerialPortOpener {
 public:
  PortOpenResult open(const std::string& path) override;
};

}  // namespace qorvex
