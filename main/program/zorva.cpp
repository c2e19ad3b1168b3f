// Program entry: everything happens in MAIN.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "common/channels.hpp"
#include "main/drivers/mainprog.hpp"

namespace {

// The signals that end the run this way: Ctrl-C, SIGTERM, a closed
// terminal, Ctrl-\, a reader of the screen that has gone (a pager quit
// early, `zorva | head`) and an abort.
constexpr int STOPS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};

// A stop signal ends the run: the temporary files of the outputs being
// written are removed (the earlier outputs stay as they were), and the
// signal is raised again under its default action, so that the caller sees
// the run ended by it.  Only async-signal-safe calls.
extern "C" void on_stop(int sig) {
    // While the outputs are being put in place the signal waits for the end
    // of that step, which raises it again.
    if (!zorva::chan::remove_staged_files(sig)) return;
    // The note only where it cannot block (a full pipe to a reader that has
    // stopped reading).  A reader that has gone makes the write fail with
    // EPIPE and no SIGPIPE of its own: the run ends by SIG.
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, nullptr);
    static const char note[] = "\n ZORVA run stopped by a signal; its temporary files are removed\n";
    struct pollfd p = {STDERR_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0) {
        const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
        static_cast<void>(n);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void catch_stops() {
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (int s : STOPS) sigaddset(&sa.sa_mask, s);
    for (int s : STOPS) {
        struct sigaction was = {};
        // A signal the caller has the program ignore (nohup, the
        // background job of a script) stays ignored.
        if (::sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &sa, nullptr);
    }
}

}  // namespace

int main() {
    catch_stops();
    return zorva::MAIN();
}
