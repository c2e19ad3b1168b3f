#include "common/fnamext.hpp"

namespace zorva {

void FNAMEXT(std::string_view NAME, std::string& OUT, std::string_view EXT) {
    // EXT may view OUT itself (a caller passes the suffix in the text that
    // receives the result): take the piece to insert before OUT changes.
    std::string piece;
    std::size_t us = EXT.find('_');
    if (us != std::string_view::npos) {
        piece = std::string(EXT.substr(us, 8));
        piece.resize(8, ' ');
    } else {
        std::size_t dot = EXT.find('.');
        piece = std::string(EXT.substr(dot == std::string_view::npos ? 0 : dot, 4));
        piece.resize(4, ' ');
    }

    // The folder part of the name (up to its last "/") stays as it is: the
    // base is cut from the file's own name.
    std::size_t first = NAME.find_first_not_of(' ');
    std::string_view name = first == std::string_view::npos ? std::string_view() : NAME.substr(first);
    const std::size_t slash = name.find_last_of('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1));
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);

    // Work text: the file's own name, blank-padded to 24.
    std::string work(name);
    if (work.size() < 24) work.resize(24, ' ');

    // Position of the first "." or, failing that, of the first blank.
    std::size_t p = work.find('.');
    if (p == std::string::npos) p = work.find(' ');
    if (p == std::string::npos) p = work.size();

    // Overwrite from P on; the text grows when the piece runs past its end.
    if (work.size() < p + piece.size()) work.resize(p + piece.size(), ' ');
    work.replace(p, piece.size(), piece);

    std::size_t last = work.find_last_not_of(' ');
    work.resize(last == std::string::npos ? 0 : last + 1);
    OUT = folder + work;
}

}  // namespace zorva
