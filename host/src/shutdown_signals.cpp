/*
 * Carries a signal from the handler to the event loop through a process-wide non-blocking pipe:
 * the handler writes the number as one byte, the notifier wakes onReadable, and that emits
 * requested.
 */
#include "shutdown_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Created once and kept open, so a later ShutdownSignals reuses it.
int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int number) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  // Without a pipe, notifier_ stays null and no handler is installed.
  if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::onReadable);
  setHandler(onSignal);
}

ShutdownSignals::~ShutdownSignals() {
  if (notifier_) setHandler(SIG_DFL);
}

void ShutdownSignals::onReadable() {
  unsigned char byte = 0;
  int number = 0;
  while (::read(pipeEnds[0], &byte, 1) == 1) number = byte;
  // Nothing was read, so the handlers stay armed.
  if (!number) return;
  // Once: a second signal finds the default action again.
  notifier_->setEnabled(false);
  setHandler(SIG_DFL);
  emit requested(number);
}

#include "moc_shutdown_signals.cpp"
