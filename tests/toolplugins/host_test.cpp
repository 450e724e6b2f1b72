// SPDX-License-Identifier: GPL-3.0-or-later
// The tool host: finding, loading, naming and calling tools, with test-only tool libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "plugin-host/zplgtl.h"
#include "tests/support/tooldoc.h"

namespace fs = std::filesystem;

namespace {

struct ProbeBlock {
    std::int32_t variant;
    std::int32_t calls[4];
};

// A fresh folder of tool libraries copied from the probes under the names given.
class ToolFolder {
public:
    ToolFolder() {
        m_path = fs::temp_directory_path() /
                 ("zubo-toolhost-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ToolFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    void add(int variant, const std::string& name) {
        fs::copy_file(fs::path(TOOLPLUGINS_PROBES) / ("probe" + std::to_string(variant) + ".zbt"),
                      m_path / name);
    }
    void addText(const std::string& name) { std::ofstream(m_path / name) << "not a library"; }
    void remove(const std::string& name) { fs::remove(m_path / name); }
    std::string path() const { return m_path.string(); }

private:
    fs::path m_path;
    static inline int s_counter = 0;
};

// Calls tool idx with a context of its own and gives the private block it reached, or null.
ProbeBlock* callProbe(ZPlgtl& host, int idx, int kind) {
    static ToolImage image{};
    static ToolCallbacks callbacks{};
    static ToolContext context{};
    context = {&image, &callbacks, nullptr};
    testing_support::callKind(host, idx, kind, &context);
    return context.Private ? static_cast<ProbeBlock*>(*context.Private) : nullptr;
}

std::vector<std::string> names(const ZPlgtl& host) {
    std::vector<std::string> out;
    const int count = host.ListNames(out);
    EXPECT_EQ(count, static_cast<int>(out.size()));
    return out;
}

}  // namespace

TEST(ToolHost, AttachResults) {
    ToolFolder folder;
    folder.add(1, "good.zbt");
    folder.add(5, "nodialog.zbt");
    folder.addText("junk.zbt");
    _ZPlgtl tool;
    EXPECT_EQ(tool.Attach(""), 1);
    EXPECT_EQ(tool.Attach(folder.path() + "/missing.zbt"), 1);
    EXPECT_EQ(tool.Attach(folder.path() + "/junk.zbt"), 1);
    EXPECT_EQ(tool.Attach(folder.path() + "/nodialog.zbt"), 2);
    tool.Detach();
    EXPECT_EQ(tool.Attach(folder.path() + "/good.zbt"), 0);
    EXPECT_STREQ(tool.Name, "ProbeA");
    ASSERT_NE(tool.Private, nullptr);
    EXPECT_EQ(static_cast<ProbeBlock*>(tool.Private)->variant, 1);
    EXPECT_EQ(tool.Path, folder.path() + "/good.zbt");
    tool.Detach();  // frees the block (the sanitizer build sees a leak otherwise)
    EXPECT_EQ(tool.Private, nullptr);
    EXPECT_FALSE(tool.Module);
    EXPECT_TRUE(tool.Path.empty());
    EXPECT_EQ(tool.Down, nullptr);
}

TEST(ToolHost, SearchListsValidToolsInNameOrder) {
    ToolFolder folder;
    folder.add(2, "b.zbt");
    folder.add(1, "a.zbt");
    folder.add(3, "c.ZBT");
    folder.add(4, "d.zbt");
    folder.add(5, "e.zbt");      // lacks Dialog
    folder.add(6, "f.Zbt");      // one function as Down, Drag and Up
    folder.add(1, "g.zbt.bak");  // not a tool's name
    folder.add(1, "h.zbtx");
    folder.addText("i.zbt");  // not a library
    folder.addText("notes.txt");
    fs::create_directory(folder.path() + "/j.zbt");  // a folder named like a tool
    ZPlgtl host;
    host.Search(folder.path());
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(host.ListNames(list), 5);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "ProbeA", "ProbeA", "テスト", std::string(31, 'L'),
                                              "Probe"}));
    const int variants[] = {1, 2, 3, 4, 6};
    for (int i = 0; i < 5; ++i) {
        ProbeBlock* block = callProbe(host, i, 3);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->variant, variants[i]);
        EXPECT_EQ(block->calls[3], 1);
        EXPECT_NE(host.ModuleOf(i), nullptr);
    }
    EXPECT_NE(host.ModuleOf(0), host.ModuleOf(1));
}

TEST(ToolHost, CallsReachTheToolAndItsPrivateSlot) {
    ToolFolder folder;
    folder.add(1, "a.zbt");
    folder.add(6, "b.zbt");
    ZPlgtl host;
    host.Search(folder.path());
    ASSERT_EQ(host.Count(), 2);
    for (int kind = 0; kind < 4; ++kind) callProbe(host, 0, kind);
    ProbeBlock* a = callProbe(host, 0, 1);
    EXPECT_EQ(a->calls[0], 1);
    EXPECT_EQ(a->calls[1], 2);
    EXPECT_EQ(a->calls[2], 1);
    EXPECT_EQ(a->calls[3], 1);
    // One function under three names: each name reaches it.
    for (int kind = 0; kind < 3; ++kind) callProbe(host, 1, kind);
    EXPECT_EQ(callProbe(host, 1, 3)->calls[0], 3);
}

TEST(ToolHost, ReloadWithOneFewerToolCallsNothingBeyondTheList) {
    ToolFolder folder;
    folder.add(1, "a.zbt");
    folder.add(3, "b.zbt");
    folder.add(6, "c.zbt");
    ZPlgtl host;
    host.Search(folder.path());
    ASSERT_EQ(host.Count(), 3);
    folder.remove("c.zbt");
    host.Search(folder.path());  // clears first
    EXPECT_EQ(names(host), (std::vector<std::string>{"ProbeA", "テスト"}));
    EXPECT_EQ(host.ModuleOf(2), nullptr);
    EXPECT_EQ(callProbe(host, 2, 0), nullptr);  // Private left alone: nothing was called
    EXPECT_EQ(callProbe(host, 1, 0)->variant, 3);
    // A fresh block: the reloaded tool's Info ran again.
    EXPECT_EQ(callProbe(host, 0, 0)->calls[0], 1);
    host.Clear();
    EXPECT_EQ(host.Count(), 0);
    EXPECT_EQ(callProbe(host, 0, 0), nullptr);
}

TEST(ToolHost, NameCacheListsUnchangedToolsUnloadedUntilFirstUse) {
    ToolFolder folder;
    folder.add(1, "a.zbt");
    folder.add(3, "b.zbt");
    const std::string cache = folder.path() + "/tools.cache";
    auto isLoaded = [&](const char* name) {
        void* handle = dlopen((folder.path() + "/" + name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    {
        ZPlgtl host;
        host.SetInfoCache(cache);
        host.Search(folder.path());
        EXPECT_TRUE(isLoaded("a.zbt"));
    }
    {
        ZPlgtl host;
        host.SetInfoCache(cache);
        host.Search(folder.path());
        EXPECT_EQ(names(host), (std::vector<std::string>{"ProbeA", "テスト"}));
        EXPECT_FALSE(isLoaded("a.zbt"));
        ProbeBlock* a = callProbe(host, 0, 0);  // loaded, and Info run, on first use
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->variant, 1);
        EXPECT_EQ(a->calls[0], 1);
        EXPECT_TRUE(isLoaded("a.zbt"));
        EXPECT_FALSE(isLoaded("b.zbt"));
        EXPECT_NE(host.ModuleOf(1), nullptr);
    }
    // A changed file is loaded at once under its own name; a damaged cache is ignored.
    folder.remove("b.zbt");
    folder.add(6, "b.zbt");
    for (const char* damage : {"", "ZUBO tool plug-in records 1\n1 2 zz a.zbt\n"}) {
        ZPlgtl host;
        host.SetInfoCache(cache);
        host.Search(folder.path());
        EXPECT_EQ(names(host), (std::vector<std::string>{"ProbeA", "Probe"}));
        EXPECT_TRUE(isLoaded("b.zbt"));
        std::ofstream(cache, std::ios::trunc) << damage;
    }
    // A listed tool whose file turns into something else before its first use is not called.
    ZPlgtl host;
    host.SetInfoCache(cache);
    host.Search(folder.path());  // writes the cache anew
    host.Search(folder.path());
    EXPECT_FALSE(isLoaded("a.zbt"));
    folder.remove("a.zbt");
    folder.addText("a.zbt");
    EXPECT_EQ(callProbe(host, 0, 0), nullptr);
    EXPECT_EQ(host.ModuleOf(0), nullptr);
    EXPECT_EQ(names(host), (std::vector<std::string>{"ProbeA", "Probe"}));
    EXPECT_EQ(callProbe(host, 1, 0)->variant, 6);
}

TEST(ToolHost, EmptyOrMissingFolderGivesNoTools) {
    ZPlgtl host;
    host.Search("/nonexistent-zubo-folder");
    EXPECT_EQ(names(host).size(), 0u);
    EXPECT_EQ(host.ModuleOf(0), nullptr);
    EXPECT_EQ(callProbe(host, 0, 0), nullptr);
}

TEST(ToolHostDeathTest, NegativeIndexIsAProgrammingError) {
    ZPlgtl host;
    EXPECT_DEATH(host.ModuleOf(-1), "idx >= 0, unit zplgtl");
    EXPECT_DEATH(callProbe(host, -1, 0), "idx >= 0, unit zplgtl");
}
