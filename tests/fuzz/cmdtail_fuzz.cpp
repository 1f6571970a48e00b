// Fuzzes how the built-in interpreter takes a command line apart: the first
// word, and the splitting of an outside program's argument text. A split may
// only drop characters (blanks, quotes, half of a run of backslashes), never
// make up any: the words, joined, are what is left of the tail in order. And
// words quoted the way Windows programs quote an argument list come back
// from the split as they were.
#include "cmdtail.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool is_subsequence(const std::string &part, std::string_view whole) {
    std::string_view::size_type at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    return true;
}

// Without quotes and backslashes, a tail is split at its blanks and nowhere else.
std::vector<std::string> plain_split(std::string_view tail) {
    std::vector<std::string> words;
    std::string word;
    for (char c : tail) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Quotes a word so that a DOS or Windows C runtime reads it back as it is.
std::string quote(const std::string &word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    for (std::string::size_type i = 0;; ++i) {
        std::string::size_type backslashes = 0;
        while (i < word.size() && word[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == word.size()) {
            quoted.append(2 * backslashes, '\\');
            break;
        }
        if (word[i] == '"')
            quoted.append(2 * backslashes + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        quoted += word[i];
    }
    return quoted + '"';
}

// The input as a list of words, cut at its NULs.
std::vector<std::string> words_of(std::string_view data) {
    std::vector<std::string> words;
    std::string_view::size_type from = 0, nul;
    while ((nul = data.find('\0', from)) != std::string_view::npos) {
        words.emplace_back(data.substr(from, nul - from));
        from = nul + 1;
    }
    words.emplace_back(data.substr(from));
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view line(reinterpret_cast<const char *>(data), size);

    dos::Command command = dos::parse_line(line);
    std::string_view kept = line.substr(0, line.find_first_of("\r\n"));
    require(command.name.find_first_of(" \t\r\n") == std::string::npos,
            "a blank or line end in the command's name");
    require(command.tail.find_first_of("\r\n") == std::string::npos, "a line end in the tail");
    require(kept.find(command.name + command.tail) != std::string_view::npos,
            "name and tail are not a piece of the line");

    for (std::string_view tail : {std::string_view(command.tail), line}) {
        std::vector<std::string> words = dos::split_tail(tail);
        std::string joined;
        for (const std::string &word : words)
            joined += word;
        require(joined.size() <= tail.size(), "the words hold more than the tail");
        require(is_subsequence(joined, tail), "the words hold characters the tail has not");
        if (tail.find_first_of("\"\\") == std::string_view::npos)
            require(words == plain_split(tail), "a plain tail not split at its blanks");
    }

    std::vector<std::string> words = words_of(line);
    std::string tail;
    for (const std::string &word : words)
        tail += " " + quote(word);
    require(dos::split_tail(tail) == words, "quoted words not read back as they were");
    return 0;
}
