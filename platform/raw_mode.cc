/*
 * Works on a copy and makes no system call, so setProgramMode can also use it on the SIGCONT
 * handler's path.
 */
#include "platform/raw_mode.h"

namespace archset {

termios programModeFrom(const termios& start) {
  termios mode = start;
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~OPOST;
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE masks a field of several bits, emptied before CS8 goes in.
  mode.c_cflag &= ~(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace archset
