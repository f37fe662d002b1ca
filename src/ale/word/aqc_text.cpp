/*
 * Converts AQC orderwire codes to text and packs codes into ALE words. DecodeWith does the work
 * for single codes and for strings, and reports a class by which the string decoder decides where
 * blanks go. Dictionary entries come from two text files and stay in the engine's module state.
 * AqcText_Decode keeps its dictionary selection there from call to call, while
 * AqcText_DecodeString starts each string with its own.
 */
#include "ale/word/aqc_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ale/session/engine_state.h"
#include "ale/word/ale_word.h"

namespace {

// Built-in words for codes 2..31.
const char *const kBuiltIn[30] = {
    "A",    "AN",   "AND", "ARE",   "AS",    "BE",     "CAN",  "EACH", "EAST", "FOR",
    "FROM", "IN",   "IS",  "NORTH", "NOT",   "OF",     "ON",   "OR",   "SIZE", "SOUTH",
    "SYSTEM", "THAT", "THE", "THIS", "TO",   "USE",    "WEST", "WILL", "WITH", "YOU",
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  std::string dict[2][AQC_DICT_ENTRIES];
  int selected = 1;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_AQC_TEXT); }

// `d` counts from 0 here, unlike the 1 and 2 of the public calls. Entries are cleared before the
// file is opened, so a missing file leaves the dictionary empty rather than stale.
void LoadOne(const std::string &path, int d) {
    for (auto &e : S().dict[d]) e.clear();
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return;
    // At most 79 characters per entry; a longer line continues as the next
    // entry.
    char buf[AQC_DICT_ENTRY_CHARS + 1];
    for (int i = 0; i < AQC_DICT_ENTRIES && std::fgets(buf, sizeof buf, f); ++i) {
        const size_t n = std::strcspn(buf, "\r\n");
        // A full buffer without a line end is either a line of exactly 79 characters or the start
        // of a longer one. The next character decides: a line end is swallowed, anything else is
        // put back to begin the next entry.
        if (buf[n] == 0 && n == AQC_DICT_ENTRY_CHARS) {
            // A line of exactly 79 characters: its line end is not an entry
            // of its own.
            int c = std::fgetc(f);
            if (c == '\r') c = std::fgetc(f);
            if (c != '\n' && c != EOF) std::ungetc(c, f);
        }
        buf[n] = 0;
        S().dict[d][i] = buf;
    }
    std::fclose(f);
}

// Text and class of one code with the given dictionary selection.
std::string DecodeWith(int code, int *selected, int *cls) {
    const int c = code & 0x7F;
    std::string text;
    int k = 0;
    // Codes 0 and 1 select dictionary 1 and 2 for the codes after them and give no text.
    if (c == 0 || c == 1) {
        *selected = c + 1;
        k = 1;
        if (cls) *cls = k;
        return text;
    }
    if (c <= 31) {
        // Code 2 is "A" and code 31 is "YOU".
        text = kBuiltIn[c - 2];
        k = 2;
    } else if (c >= 96) {
        // Codes 96..127 map to entries 0..31 of the selected dictionary.
        text = AqcText_GetEntry(*selected, c - 96);
        k = 2;
    } else {
        text.assign(1, static_cast<char>(c));
        k = ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) ? 3 : 4;
    }
    // An entry that is blank or was not loaded shows as a placeholder: code 100 with dictionary 1
    // gives "{1.100}". It keeps class 2, so it is spaced like a word.
    if (text.empty()) {
        char b[24];
        std::snprintf(b, sizeof b, "{%d.%d}", *selected, c);
        text = b;
    }
    if (cls) *cls = k;
    return text;
}

// A blank separates two words, a word from a following letter or digit, and any character from a
// following word. Characters join up, and punctuation sticks to the word before it: codes 26, 'B',
// '7', 24 give "TO B7 THE". At the start `prev` is 0, so no blank leads.
int NeedsBlank(int prev, int next) {
    return (prev == 2 && (next == 2 || next == 3)) || ((prev == 3 || prev == 4) && next == 2);
}

}  // namespace

void AqcText_Init() { AqcText_LoadDictionaries(); }

void AqcText_LoadDictionaries() { AqcText_LoadDictionariesFrom("."); }

void AqcText_LoadDictionariesFrom(const char *folder) {
    std::string base = folder && folder[0] ? std::string(folder) + "/" : std::string();
    LoadOne(base + "dict1.txt", 0);
    LoadOne(base + "dict2.txt", 1);
}

std::string AqcText_GetEntry(int dictionary, int entry) {
    if (dictionary < 1 || dictionary > 2 || entry < 0 || entry >= AQC_DICT_ENTRIES) return std::string();
    return S().dict[dictionary - 1][entry];
}

void AqcText_SetDictionary(int dictionary) {
    // Other numbers are ignored and the earlier selection stays.
    if (dictionary == 1 || dictionary == 2) S().selected = dictionary;
}

std::string AqcText_Decode(int code, int *cls) { return DecodeWith(code, &S().selected, cls); }

std::size_t AqcText_DecodeString(const std::uint8_t *codes, int count, char *out, std::size_t capacity) {
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    if (!codes) return 0;
    // Own selection: each string starts from dictionary 1, whatever another
    // thread decodes meanwhile.
    int selected = 1;
    int prev = 0;
    std::string s;
    for (int i = 0; i < count; ++i) {
        int cls = 0;
        std::string t = DecodeWith(codes[i], &selected, &cls);
        if (cls == 1) continue;  // a dictionary switch: no text, and the words around it stay apart
        if (NeedsBlank(prev, cls)) s += ' ';
        s += t;
        prev = cls;
    }
    // Text that does not fit is cut, with one byte kept for the terminator.
    std::size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return n;
}

std::string AqcText_AmdText(const char *stored, std::size_t length) {
    if (stored == nullptr) return std::string();
    // The cast matters where char is signed: there the marker byte would compare as -128 and never
    // equal 0x80.
    if (length == 0 || static_cast<unsigned char>(stored[0]) != 0x80) return std::string(stored, length);
    // Up to 80 characters and a separator per code.
    std::string decoded(length * 82 + 1, '\0');
    const std::size_t n = AqcText_DecodeString(reinterpret_cast<const std::uint8_t *>(stored + 1),
                                               static_cast<int>(length - 1), decoded.data(), decoded.size());
    decoded.resize(n);
    return decoded;
}

int AqcText_Encode(const std::uint8_t *codes, int count, std::uint32_t *words, int capacity) {
    if (!codes || !words || count <= 0 || capacity <= 0) return 0;
    // Positions past the end read as a space, which fills up the last word.
    auto code = [&](int i) -> std::uint32_t { return i < count ? (codes[i] & 0x7Fu) : 0x20u; };
    int n = 0;
    // The CMD word with first character 0 marks orderwire text.
    words[n++] = static_cast<std::uint32_t>(PREAMBLE_CMD) << 21 | code(0) << 7 | code(1);
    // DATA and REP alternate so that neighbouring words never carry the same preamble. Six codes
    // make three words: CMD with codes 0-1, DATA with 2-4, and REP with code 5 and two spaces.
    int preamble = PREAMBLE_DATA;
    for (int i = 2; i < count && n < capacity; i += 3) {
        words[n++] = static_cast<std::uint32_t>(preamble) << 21 | code(i) << 14 | code(i + 1) << 7 | code(i + 2);
        preamble = preamble == PREAMBLE_DATA ? PREAMBLE_REP : PREAMBLE_DATA;
    }
    // Only words really written are added, and the CRC is not restarted here, so the caller sets
    // where the section begins.
    for (int i = 0; i < n; ++i) AleTx_CrcUpdate(words[i]);
    return n;
}

void AqcText_ResetForTest() {
    for (auto &d : S().dict)
        for (auto &e : d) e.clear();
    S().selected = 1;
}
