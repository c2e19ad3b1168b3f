/*
 * Writes the program's warnings and errors to the screen, the stage's error log and the run log,
 * and can hold them back while a MessageHold lives. ERRMSG, SCRLINE and ECHOINP pass each line
 * through MessageHold::keep, which stores it in the innermost hold instead of writing it. Holds
 * form a stack linked through outer_, so they must end in the reverse order of their making.
 * release replays what was kept through the same writers. The rest are small text helpers: a
 * message value's field, file name normalising and escaping of control bytes.
 */
#include "common/messages.hpp"

#include <algorithm>
#include <mutex>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/fmtwrite.hpp"

namespace zorva {

// The width grows with the magnitude: 42 gives width 2, 12345 width 5, and any negative value
// width 6.
std::string errmsg_value(int value) {
    if (value == 0) return {};
    int width;
    if (value < 0)
        width = 6;
    else if (value < 10)
        width = 1;
    else if (value < 100)
        width = 2;
    else if (value < 1000)
        width = 3;
    else if (value < 10000)
        width = 4;
    else
        width = 5;
    // A value too wide for its field is shown as asterisks, as a fixed-width
    // integer field shows it.
    return fmt::I(value, width);
}

namespace {
// Whole messages, also from the threads of a parallel loop.
std::mutex msgmutex;
// Each hold's constructor pushes itself here and its destructor pops it; keep stores into this
// hold only.
MessageHold* current = nullptr;  // the innermost hold, if any

// A line for UNIT: written, or kept by a hold.
void put(int unit, std::string_view line) {
    if (!MessageHold::keep(unit, line)) chan::write_line(unit, line);
}
}  // namespace

MessageHold::MessageHold() : outer_(current) { current = this; }

// Entries never released are dropped with held_.
MessageHold::~MessageHold() { current = outer_; }

bool MessageHold::keep(int unit, std::string_view text, int value) {
    if (!current) return false;
    current->held_.push_back({unit, std::string(text), value});
    return true;
}

void MessageHold::release() {
    // Moving the entries out first leaves held_ empty, so a second release writes nothing again.
    std::vector<Entry> held = std::move(held_);
    held_.clear();
    MessageHold* self = current;
    // While replaying, the outer hold is the current one, so the lines go to it, or are written
    // when there is none, instead of being kept again in this hold.
    current = outer_;
    for (const Entry& e : held) {
        // Unit 0 marks a whole ERRMSG call, replayed with its value so its layout and mutex are
        // kept.
        if (e.unit == 0) {
            ERRMSG(e.text, e.value);
        } else {
            put(e.unit, e.text);
            // Each line to a file unit is flushed as it is written, but a screen line is not.
            if (e.unit != IUSCR) chan::flush(e.unit);
        }
    }
    current = self;
}

void SCRLINE(std::string_view text) { put(IUSCR, text); }

void NOTREPLACED(std::string_view text, std::string_view failed, const std::vector<std::string>& kept,
                 std::string_view why, bool restored) {
    ERRMSG(std::string(text) + std::string(failed) + (why.empty() ? "" : ": " + std::string(why)), 0);
    std::string list;
    // The kept names are joined with ", "; for an empty list the second message is skipped.
    for (const std::string& k : kept) list += (list.empty() ? "" : ", ") + k;
    if (!list.empty())
        ERRMSG(" The new results are in " + list + (restored ? "; every earlier file is as it was" : ""), 0);
}

void WARNLINKED(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        ERRMSG(" WARNING: Output file " + n + " had another hard link; " + n +
                   " holds the new results, the other link keeps the earlier ones",
               0);
}

void ERRMSG(std::string_view text, int value) {
    std::lock_guard<std::mutex> lk(msgmutex);
    // The check is made under the mutex, so a message is either held whole or written whole to
    // every unit.
    if (MessageHold::keep(0, text, value)) return;
    std::string line = " ";
    line.append(text);
    line += errmsg_value(value);
    for (int unit : {IUSCR, IUERR, IULOG}) {
        if (!chan::is_open(unit)) continue;
        chan::write_line(unit, "");
        chan::write_line(unit, line);
        // The closing empty line appears only when a value was printed.
        if (value != 0) chan::write_line(unit, "");
        chan::flush(unit);
    }
}

void ERRLOGOPEN(std::string_view FILENAME, std::string_view STAGE, std::string& DATE,
                std::string& TIME, int& IERR) {
    // When the log cannot be opened, DATE and TIME are left unchanged.
    if (chan::open(IUERR, FILENAME, chan::Status::Replace) != 0) {
        chan::write_line(IUSCR, " Unable to open error log file, UNIT = " + fmt::I(IUERR, 3));
        IERR = 1;
        return;
    }
    DATETIME(DATE, TIME);
    const std::string stamp = fmt::rjust(DATE, 12) + fmt::rjust(TIME, 9);
    std::string head = "Warning and error log from ";
    head.append(STAGE);
    head += " run: " + stamp;
    chan::write_line(IUERR, head);
    chan::flush(IUERR);
    if (chan::is_open(IULOG)) {
        std::string line(STAGE);
        line += " run started: " + stamp;
        chan::write_line(IULOG, "");
        chan::write_line(IULOG, line);
        chan::flush(IULOG);
    }
    IERR = 0;
}

void ECHOINP(std::string_view NAME, int UNIT, int N) {
    int limit = N;
    put(IULOG, "");
    if (N > 0) {
        std::string head = " First";
        head += fmt::I(N, 6);
        head += " lines of input file ";
        head.append(NAME);
        put(IULOG, head);
    } else {
        std::string head = " Input file ";
        head.append(NAME);
        put(IULOG, head);
        // For N below 1 the cap of 99999 lines stands for "all".
        limit = 99999;
    }
    chan::rewind(UNIT);
    std::string rec;
    for (int i = 0; i < limit; ++i) {
        if (chan::read_line(UNIT, rec) != 0) break;
        // Each line is cut to 80 characters and then its trailing blanks are dropped, so an
        // all-blank line becomes empty.
        if (rec.size() > 80) rec.resize(80);
        std::size_t last = rec.find_last_not_of(' ');
        rec.resize(last == std::string::npos ? 0 : last + 1);
        put(IULOG, rec);
    }
    // Under a hold the lines are only kept, so there is nothing yet to flush.
    if (!current) chan::flush(IULOG);
    chan::rewind(UNIT);
}

// For example, "  ab cd" becomes "ab"; only the first 20 characters are looked at, so a name that
// starts after column 20 becomes empty.
void LJUST20(std::string& NAME) {
    // A tab counts as a blank.
    std::replace(NAME.begin(), NAME.end(), '\t', ' ');
    std::string_view s(NAME);
    s = s.substr(0, 20);
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) {
        NAME.clear();
        return;
    }
    s = s.substr(b);
    s = s.substr(0, s.find(' '));
    NAME = std::string(s);
}

std::size_t control_at(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x20 || c == 0x7f) return 1;
    // A lone 0xC2, with no byte after it, is not counted as a control.
    if (c == 0xc2 && s.size() > 1) {
        const auto d = static_cast<unsigned char>(s[1]);
        if (d >= 0x80 && d <= 0x9f) return 2;
    }
    return 0;
}

std::string shown(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = control_at(text.substr(i));
        if (n == 0) {
            out += text[i++];
            continue;
        }
        // Each byte of a two-byte control is escaped separately: ESC gives "\x1b", and 0xC2 0x85
        // gives "\xc2\x85".
        for (std::size_t k = 0; k < n; ++k, ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace zorva
