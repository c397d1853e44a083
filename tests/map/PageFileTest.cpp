#include "map/PageFile.h"
#include "map/MapPageWriter.h"
#include "support/TestPreconditions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vireo-pagefile-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ::chmod(root_.c_str(), 0755);
        program_ = root_ / "program";
        data_ = root_ / "data";
        fs::create_directories(program_);
        Put(program_ / "maker.ico", "icon bytes");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    std::vector<std::string> Entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_, program_, data_;
};

TEST_F(PageFileTest, PageGoesIntoTheProgramFolderWholeAndLeavesNoTemporary) {
    PageFile file(program_.string(), data_.string());
    auto path = file.Write("first\r\n");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (program_ / "googlemap.html").string());
    EXPECT_EQ(Read(*path), "first\r\n");

    // A reader that opened the old page keeps reading the old page whole:
    // the new one replaces it instead of being written into it.
    const int old = ::open(path->c_str(), O_RDONLY);
    ASSERT_GE(old, 0);
    path = file.Write("second page\r\n");
    ASSERT_TRUE(path);
    char buf[64] = {};
    EXPECT_EQ(::read(old, buf, sizeof buf - 1), 7);
    EXPECT_STREQ(buf, "first\r\n");
    ::close(old);
    EXPECT_EQ(Read(*path), "second page\r\n");
    EXPECT_EQ(Entries(program_), (std::vector<std::string>{"googlemap.html", "maker.ico"}));
    EXPECT_FALSE(fs::exists(data_));
}

// The map view is given the page as text (a file URL): a folder whose
// name is not UTF-8 would reach it with its odd bytes replaced, as a page
// that does not exist, and the map would stay empty. Such a folder is
// passed over like one that cannot be written.
TEST_F(PageFileTest, AFolderWhoseNameIsNotUtf8IsPassedOver) {
    struct Case {
        const char* what;
        std::string name;
        bool taken;
    };
    const Case cases[] = {
        {"plain ASCII", "bin", true},
        {"UTF-8 letters", "b\xc3\xa4r \xe6\x97\xa5", true},
        {"four-byte UTF-8", "\xf0\x9f\x9a\x97", true},
        {"a Latin-1 byte", "b\xffin", false},
        {"a cut sequence", "b\xc3", false},
        {"an overlong slash", "b\xc0\xafin", false},
        {"a surrogate", "b\xed\xa0\x80", false},
        {"past U+10FFFF", "b\xf4\x90\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path program = root_ / c.name;
        fs::create_directories(program);
        Put(program / "maker.ico", "icon bytes");
        const fs::path data = root_ / "data";
        fs::remove_all(data);
        const fs::path runtime = root_ / ("run-" + c.name);
        PageFile file(program.string(), data.string(), [&] { return runtime.string(); });
        EXPECT_EQ(file.Write("page"), ((c.taken ? program : data) / "googlemap.html").string());
        // Nor is the last resort taken when its name is not UTF-8.
        Put(root_ / "plain", "x");
        PageFile last((root_ / "plain" / "program").string(), (root_ / "plain" / "data").string(),
                      [&] { return runtime.string(); });
        const auto page = last.Write("page");
        if (c.taken)
            EXPECT_EQ(page, (runtime / "googlemap.html").string());
        else
            EXPECT_FALSE(page.has_value());
    }
}

// Runs fn in a child process that may not write the program folder: the
// folder loses its write permission, and the child gives up the capabilities
// that let root (also root of a user namespace) ignore permission bits. The
// child's exit status is fn's result; 100 when the capabilities stay.
int RunWithProgramFolderReadOnly(const fs::path& program, const std::function<int()>& fn) {
    fs::permissions(program,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            ::_exit(100);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(PageFileTest, ReadOnlyProgramFolderSendsPageAndMarkerCopyToTheDataFolder) {
    const fs::path data = root_ / "home" / "vireo";
    const int result = RunWithProgramFolderReadOnly(program_, [&] {
        // The folder really is read-only for this process.
        if (std::ofstream(program_ / "probe").is_open())
            return 4;
        PageFile file(program_.string(), data.string());
        const auto path = file.Write("page\r\n");
        if (!path)
            return 1;
        if (*path != (data / "googlemap.html").string())
            return 2;
        // A second page goes the same way.
        return file.Write("page 2\r\n") == path ? 0 : 3;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Read(data / "googlemap.html"), "page 2\r\n");
    EXPECT_EQ(Read(data / "maker.ico"), "icon bytes");
    EXPECT_EQ(Entries(program_), (std::vector<std::string>{"maker.ico"}));
}

class FakeBrowser : public MapBrowserPort {
public:
    void OpenPage(const std::string& path) override { navigated.push_back(path); }
    void RefreshPage() override { ++refreshes; }
    bool Busy() const override { return false; }
    std::vector<std::string> navigated;
    int refreshes = 0;
};

TEST_F(PageFileTest, PrintGoogleMapNavigatesToTheWrittenPageAndCountsWrites) {
    MapPageText text;
    PageFile file(program_.string(), data_.string());
    FakeBrowser browser;
    MapState state;
    state.PageWriteCount = 32767;
    MapPageWriter writer(text, file, browser, state);
    ASSERT_TRUE(writer.Write({}, GeoPoint{1.0, 2.0}));
    const std::string page = (program_ / "googlemap.html").string();
    EXPECT_EQ(writer.PagePath(), page);
    EXPECT_EQ(browser.navigated, std::vector<std::string>{page});
    EXPECT_EQ(Read(page), text.Page(std::vector<GeoPoint>{}, GeoPoint{1.0, 2.0}));
    EXPECT_EQ(state.PageWriteCount, -32768); // 16-bit counter wraps
}

TEST_F(PageFileTest, PageThatCannotBeWrittenAnywhereLeavesTheMapAsItWas) {
    // Folders below a plain file can be neither written nor created, not even by root.
    Put(root_ / "plain", "x");
    MapPageText text;
    PageFile file((root_ / "plain" / "program").string(), (root_ / "plain" / "data").string());
    FakeBrowser browser;
    MapState state;
    MapPageWriter writer(text, file, browser, state);
    EXPECT_FALSE(writer.Write({}, GeoPoint{1.0, 2.0}));
    EXPECT_TRUE(browser.navigated.empty());
    EXPECT_EQ(writer.PagePath(), "");
    EXPECT_EQ(state.PageWriteCount, 1); // every call counts, written or not
    EXPECT_EQ(Entries(root_), (std::vector<std::string>{"plain", "program"}));
}

TEST_F(PageFileTest, WhenNeitherFolderTakesThePageThePrivateRuntimeFolderDoes) {
    Put(root_ / "plain", "x");
    const fs::path runtime = root_ / "run" / "vireo";
    int asked = 0;
    PageFile file((root_ / "plain" / "program").string(), (root_ / "plain" / "data").string(), [&] {
        ++asked;
        return runtime.string();
    });
    EXPECT_EQ(file.LastResortFolder(), "");
    EXPECT_EQ(file.Write("page\r\n"), (runtime / "googlemap.html").string());
    EXPECT_EQ(file.Write("page 2\r\n"), (runtime / "googlemap.html").string());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read(runtime / "googlemap.html"), "page 2\r\n");
    EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms::owner_all);

    // A last resort that cannot be had either is a failed write.
    PageFile none((root_ / "plain" / "program").string(), (root_ / "plain" / "data").string(),
                  [] { return std::string(); });
    EXPECT_FALSE(none.Write("page").has_value());
}

TEST_F(PageFileTest, ThePrivateRuntimeFolderIsTheUsersRuntimeFolderElseAFreshPrivateOne) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    EXPECT_EQ(PrivateRuntimeFolder().path, (root_ / "vireo").string());

    ::setenv("XDG_RUNTIME_DIR", (root_ / "missing").c_str(), 1);
    const std::string first = PrivateRuntimeFolder().path;
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string second = PrivateRuntimeFolder().path;
    for (const std::string& made : {first, second}) {
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(fs::is_directory(made)) << made;
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
        fs::remove(made);
    }
    EXPECT_NE(first, second);
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// XDG_RUNTIME_DIR may name a folder everybody writes (a shared 1777 folder).
// Another user who made "vireo" there first, or left it open, could swap
// the page for one of their own or plant a FIFO in it; such a "vireo" is
// passed over for a fresh folder of our own.
TEST_F(PageFileTest, ARuntimeFolderThatIsNotOursAloneGivesAFreshPrivateOne) {
    const fs::path shared = root_ / "shared";
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", shared.string());
    const ScopedEnv tmpEnv("TMPDIR", tmp.string());
    const fs::path vireo = shared / "vireo";
    const fs::path elsewhere = root_ / "elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> make; // false: cannot be made here
        bool taken;
    };
    const Case cases[] = {
        {"another user's folder",
         [&] {
             fs::create_directory(vireo);
             ::chmod(vireo.c_str(), 0700);
             return ::chown(vireo.c_str(), 65534, 65534) == 0;
         },
         false},
        {"our folder open to everybody",
         [&] {
             fs::create_directory(vireo);
             return ::chmod(vireo.c_str(), 0777) == 0;
         },
         false},
        {"our folder open to the group",
         [&] {
             fs::create_directory(vireo);
             return ::chmod(vireo.c_str(), 0750) == 0;
         },
         false},
        {"a link to a private folder of ours",
         [&] {
             fs::create_directory(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, vireo);
             return true;
         },
         false},
        {"a plain file", [&] { return std::ofstream(vireo).is_open(); }, false},
        {"missing", [&] { return true; }, true},
        {"our own private folder",
         [&] {
             fs::create_directory(vireo);
             return ::chmod(vireo.c_str(), 0700) == 0;
         },
         true},
    };
    std::string unmade;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shared);
        fs::remove_all(elsewhere);
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        if (!c.make()) {
            unmade = c.what;
            continue;
        }
        const PrivateFolder folder = PrivateRuntimeFolder();
        const std::string& got = folder.path;
        if (c.taken) {
            EXPECT_EQ(got, vireo.string());
            EXPECT_FALSE(folder.temporary);
        } else {
            EXPECT_EQ(fs::path(got).parent_path(), tmp);
            EXPECT_TRUE(folder.temporary);
            struct stat st {};
            ASSERT_EQ(::lstat(got.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
    if (!unmade.empty())
        VIREO_SKIP_OUTSIDE_CI("cannot make " + unmade + " without root");
}

// The marker picture's copy in a side folder, or the program's own marker,
// may be anything but a file: a FIFO nobody writes would hold a plain open
// for ever (and with it the window), a link would be followed to a file
// chosen by whoever made it. The page is still written, at once, and the
// copy becomes a plain file.
TEST_F(PageFileTest, AMarkerThatIsNoPlainFileIsNotWaitedOnNorFollowed) {
    const fs::path data = root_ / "data";
    const fs::path secret = root_ / "secret";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string copy; // the data folder's maker.ico after the write; "" = none
    };
    const Case cases[] = {
        {"the program's marker is a FIFO",
         [&] {
             fs::remove(program_ / "maker.ico");
             ::mkfifo((program_ / "maker.ico").c_str(), 0644);
         },
         ""},
        {"the program's marker is far too big for a marker",
         [&] { Put(program_ / "maker.ico", std::string(2 << 20, 'x')); }, ""},
        {"the copy is a FIFO",
         [&] {
             fs::create_directories(data);
             ::mkfifo((data / "maker.ico").c_str(), 0644);
         },
         "icon bytes"},
        {"the copy is a link to a file with the same bytes",
         [&] {
             fs::create_directories(data);
             Put(secret, "icon bytes");
             fs::create_symlink(secret, data / "maker.ico");
         },
         "icon bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(data);
        fs::remove(program_ / "maker.ico");
        Put(program_ / "maker.ico", "icon bytes");
        c.make();
        const int result = RunWithProgramFolderReadOnly(program_, [&] {
            // A write stuck on the FIFO is ended here, long after any real write.
            ::alarm(60);
            PageFile file(program_.string(), data.string());
            return file.Write("page\r\n") == (data / "googlemap.html").string() ? 0 : 1;
        });
        ASSERT_NE(result, 101) << "the write hung";
        ASSERT_EQ(result, 0);
        EXPECT_EQ(Read(data / "googlemap.html"), "page\r\n");
        struct stat st {};
        if (c.copy.empty()) {
            EXPECT_NE(::lstat((data / "maker.ico").c_str(), &st), 0);
        } else {
            ASSERT_EQ(::lstat((data / "maker.ico").c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(Read(data / "maker.ico"), c.copy);
        }
    }
}

// The user's data folder is used only when it is theirs, and not through a
// link someone put in its place.
TEST_F(PageFileTest, ADataFolderThatIsNotOursIsPassedOver) {
    const fs::path data = root_ / "data";
    const fs::path runtime = root_ / "run";
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"another user's folder",
         [&] {
             fs::create_directory(data);
             ::chmod(data.c_str(), 0777);
             return ::chown(data.c_str(), 65534, 65534) == 0;
         }},
        {"a link to a folder of ours",
         [&] {
             fs::create_directory(root_ / "elsewhere");
             fs::create_directory_symlink(root_ / "elsewhere", data);
             return true;
         }},
    };
    std::string unmade;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        fs::remove_all(root_ / "elsewhere");
        fs::remove_all(runtime);
        if (!c.make()) {
            unmade = c.what;
            continue;
        }
        const int result = RunWithProgramFolderReadOnly(program_, [&] {
            PageFile file(program_.string(), data.string(), [&] { return runtime.string(); });
            return file.Write("page") == (runtime / "googlemap.html").string() ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(fs::exists(data / "googlemap.html"));
    }
    if (!unmade.empty())
        VIREO_SKIP_OUTSIDE_CI("cannot make " + unmade + " without root");
}

// The page holds the drive's whole route and where the car is now: only
// the user may read it, wherever it goes, and only the user may enter the
// folders made for it (also one an older version left open).
TEST_F(PageFileTest, PagesAndTheirFoldersAreTheUsersAlone) {
    const ScopedEnv tmpEnv("TMPDIR", root_.string());
    const fs::path data = root_ / "home" / "vireo";
    const auto mode = [](const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000u;
    };
    // The program's folder.
    PageFile beside(program_.string(), data.string());
    ASSERT_EQ(beside.Write("page"), (program_ / "googlemap.html").string());
    EXPECT_EQ(mode(program_ / "googlemap.html"), 0600u);

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a data folder made now", [] {}},
        {"a data folder left open to others",
         [&] {
             fs::create_directories(data);
             ::chmod(data.c_str(), 0755);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        c.make();
        const int result = RunWithProgramFolderReadOnly(program_, [&] {
            PageFile file(program_.string(), data.string());
            return file.Write("page") == (data / "googlemap.html").string() ? 0 : 1;
        });
        fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(mode(data), 0700u);
        EXPECT_EQ(mode(data / "googlemap.html"), 0600u);
        EXPECT_EQ(mode(data / "maker.ico"), 0600u);
    }

    // The last resort.
    Put(root_ / "plain", "x");
    PageFile last((root_ / "plain" / "program").string(), (root_ / "plain" / "data").string(),
                  [&] { return (root_ / "run").string(); });
    ASSERT_EQ(last.Write("page"), (root_ / "run" / "googlemap.html").string());
    EXPECT_EQ(mode(root_ / "run"), 0700u);
    EXPECT_EQ(mode(root_ / "run" / "googlemap.html"), 0600u);
}

// A folder made for this run alone goes with the program; the user's own
// runtime folder stays for the next run.
TEST_F(PageFileTest, AFreshPrivateFolderIsRemovedAtTheEnd) {
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    const ScopedEnv tmpEnv("TMPDIR", tmp.string());
    const fs::path runtime = root_ / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    Put(root_ / "plain", "x");
    const std::string program = (root_ / "plain" / "program").string();
    const std::string data = (root_ / "plain" / "data").string();
    {
        const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", "/nonexistent/run");
        std::optional<std::string> page;
        {
            PageFile file(program, data, PrivateRuntimeFolder);
            page = file.Write("page");
            ASSERT_TRUE(page);
            EXPECT_EQ(fs::path(*page).parent_path().parent_path(), tmp);
        }
        EXPECT_TRUE(fs::is_empty(tmp)) << *page;
    }
    {
        const ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.string());
        {
            PageFile file(program, data, PrivateRuntimeFolder);
            EXPECT_EQ(file.Write("page"), (runtime / "vireo" / "googlemap.html").string());
        }
        EXPECT_TRUE(fs::exists(runtime / "vireo" / "googlemap.html"));
    }
}

TEST_F(PageFileTest, UnreachableDataFolderIsAFailedWriteNotAnError) {
    // A data folder behind a symbolic link loop cannot even be looked at.
    std::filesystem::create_symlink(root_ / "loop", root_ / "loop");
    Put(root_ / "plain", "x");
    PageFile file((root_ / "plain" / "program").string(), (root_ / "loop" / "vireo").string());
    std::optional<std::string> written;
    EXPECT_NO_THROW(written = file.Write("page"));
    EXPECT_FALSE(written.has_value());
}

} // namespace
} // namespace vireo
