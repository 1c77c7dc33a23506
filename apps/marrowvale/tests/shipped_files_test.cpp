// SPDX-License-Identifier: MIT
// What ships beside the program: the bash completion script offers every subcommand of the table
// and the values of its options, and the manual page renders without a warning.

#include "test_text.hpp"

#include <marrowvale_tool/subcommand.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace marrowvale_tool_test {
namespace {

// Runs what ships beside the program through sh and compares the printed text with the subcommand
// table. run_shell is the base of it all and returns an exit status with the merged output. On top
// of it, completions plays the part of an interactive bash: it sources the script, fills in
// COMP_WORDS and COMP_CWORD, calls the completion function and prints COMPREPLY, which words_of
// turns into a set. The manual page goes through groff twice, once for its warnings and once for
// its text. A new row in the table therefore needs both the script and the page extended.
struct Shell {
    int status;
    std::string out;
};

// `command` run by sh, with standard error folded into what it prints.
Shell run_shell(const std::string& command) {
    // The redirection is glued to the end of the text, so in a list of commands it would bind to
    // the last one alone; callers with redirections of their own wrap them in braces.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return {-1, ""};
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, got);
    }
    // pclose waits for the child and gives its status. The pointer is released first, or its
    // deleter would close the pipe a second time.
    const int status = pclose(pipe.release());
    // A shell ended by a signal has no exit code and gives -1, which never equals an expected
    // status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool installed(const std::string& program) {
    return run_shell("command -v " + program + " > /dev/null").status == 0;
}

// A set, so neither order nor repeats count. A path with a space in it would fall apart into
// several words.
std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.insert(word);
    return words;
}

// The words the script offers for the command line `words`, the last one being completed.
std::set<std::string> completions(const std::string& words) {
    // `words` stands unquoted inside the array, so bash itself parses the quotes in it and ''
    // becomes an empty last word. For "marrowvale ls --sort ''" there are 4 words and COMP_CWORD
    // is 3. With nothing to offer, printf still prints one empty line, which words_of reads as no
    // words.
    const std::string script = std::string("source '") + MARROWVALE_COMPLETION_PATH + "'; " +
                               "COMP_WORDS=(" + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                               // Escaped like the pieces before it.
                               // NOLINTNEXTLINE(modernize-raw-string-literal)
                               "_marrowvale; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const Shell shell = run_shell("bash -c '" + [&] {
        std::string quoted;
        // Inside single quotes a quote has to be written as '\'': close, an escaped quote, open
        // again.
        for (const char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "'");
    EXPECT_EQ(shell.status, 0) << shell.out;
    return words_of(shell.out);
}

TEST(Completion, IsValidBash) {
    const Shell shell = run_shell(std::string("bash -n '") + MARROWVALE_COMPLETION_PATH + "'");
    EXPECT_EQ(shell.status, 0) << shell.out;
    EXPECT_EQ(shell.out, "");
}

TEST(Completion, OffersEverySubcommandOfTheTable) {
    const std::set<std::string> offered = completions("marrowvale ''");
    for (const auto& row : marrowvale_tool::subcommands()) {
        EXPECT_TRUE(offered.contains(std::string(row.name))) << row.name;
    }
    // After the program's own options too.
    EXPECT_EQ(completions("marrowvale -a portal.dat --jobs 2 mo"),
              (std::set<std::string>{"motion-table"}));
}

TEST(Completion, OffersTheOptionsAndValuesOfEachSubcommand) {
    const struct {
        const char* name;
        std::string words;
        // Compared as a whole set, so an option offered beyond these fails the case as well.
        std::set<std::string> expected;
    } cases[] = {
        {"sort values", "marrowvale ls --sort ''", {"id", "size", "time"}},
        {"format values",
         "marrowvale -a x motion-table 0x09000001 --format ''",
         {"report", "json", "dot"}},
        {"ls options", "marrowvale ls --s", {"--sort", "--salvage"}},
        {"ls human", "marrowvale ls --h", {"--human-readable", "--help"}},
        {"info json", "marrowvale info --j", {"--json", "--jobs"}},
        {"verify json", "marrowvale verify --js", {"--json"}},
        {"salvage", "marrowvale verify --sa", {"--salvage"}},
        {"salvage of info", "marrowvale info --sa", {"--salvage"}},
        {"extract to", "marrowvale extract --t", {"--to", "--type"}},
        {"cat", "marrowvale cat --r", {"--raw"}},
        {"an operand", "marrowvale cat 0x", {}},
    };
    for (const auto& [name, words, expected] : cases) {
        EXPECT_EQ(completions(words), expected) << name;
    }
}

TEST(Completion, CompletesPathsAfterArchiveAndFoldersAfterTo) {
    const std::string script = MARROWVALE_COMPLETION_PATH;
    const std::string folder = script.substr(0, script.rfind('/'));  // .../completion
    const std::string page = MARROWVALE_MAN_PAGE_PATH;
    const std::string page_prefix = page.substr(0, page.size() - 4);  // .../doc/marrowva
    for (const std::string option : {"-a", "--archive", "--to"}) {
        // Three letters are cut off, leaving ".../complet". The result must be this one folder, so
        // a neighbour starting with the same letters would break the case.
        EXPECT_EQ(completions("marrowvale extract " + option + " '" +
                              folder.substr(0, folder.size() - 3) + "'"),
                  (std::set<std::string>{folder}))
            << option;
        const std::set<std::string> files =
            completions("marrowvale extract " + option + " '" + page_prefix + "'");
        if (option == "--to") {
            EXPECT_TRUE(files.empty()) << "only folders";
        } else {
            EXPECT_EQ(files, (std::set<std::string>{page})) << option;
        }
    }
}

TEST(ManualPage, RendersWithoutWarningsAndNamesEverySubcommand) {
    if (!installed("groff")) GTEST_SKIP() << "groff is not installed; nothing to render with";
    const std::string groff =
        std::string("groff -man -Tascii -ww -P-cbou '") + MARROWVALE_MAN_PAGE_PATH + "'";
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone goes to /dev/null, which leaves just the warnings.
    const Shell warnings = run_shell("{ " + groff + " 2>&1 > /dev/null; }");
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.out, "");
    const Shell rendered = run_shell("{ " + groff + " 2> /dev/null; }");
    ASSERT_EQ(rendered.status, 0);
    const std::string& text = rendered.out;  // plain text: no bold, no underline
    for (const auto& row : marrowvale_tool::subcommands()) {
        // The name must open a line after exactly three spaces; a mention within a sentence does
        // not count.
        EXPECT_NE(text.find("\n   " + std::string(row.name)), std::string::npos) << row.name;
    }
}

}  // namespace
}  // namespace marrowvale_tool_test
