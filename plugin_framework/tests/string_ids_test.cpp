// The framework's string ids: each id has one name, and each names a text of
// the framework's table (or, for the plug-in's name, of every plug-in's own).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/string_ids.h"
#include "plugin_framework/strings.h"

namespace {

// Name -> id, read from the header as it is written, so that a line added
// there is checked without being listed here again.
std::map<std::string, UINT> DeclaredIds(std::multimap<UINT, std::string>& byId) {
    std::ifstream file(STRING_IDS_HEADER);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const std::regex declaration(R"(constexpr\s+UINT\s+(IDS_[A-Z0-9_]+)\s*=\s*(\d+)\s*;)");
    std::map<std::string, UINT> byName;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[1];
        const UINT id = static_cast<UINT>(std::stoul((*it)[2]));
        EXPECT_TRUE(byName.emplace(name, id).second) << name << " is declared twice";
        byId.emplace(id, name);
    }
    return byName;
}

TEST(FrameworkStringIds, EveryIdHasOneNameAndATextAndEveryTextAName) {
    std::multimap<UINT, std::string> byId;
    const std::map<std::string, UINT> byName = DeclaredIds(byId);
    ASSERT_FALSE(byName.empty()) << "no ids read from " << STRING_IDS_HEADER;
    ASSERT_EQ(byName.at("IDS_PLUGIN_NAME"), framework::IDS_PLUGIN_NAME);
    ASSERT_EQ(byName.at("IDS_NC_LINK_FAILED"), framework::IDS_NC_LINK_FAILED);

    for (const auto& [id, name] : byId) {
        EXPECT_EQ(byId.count(id), 1u) << id << " has several names, " << name << " among them";
    }
    std::set<UINT> texts;
    for (const platform::strings::Entry& entry : framework::Strings()) texts.insert(entry.id);
    for (const auto& [name, id] : byName) {
        if (id == framework::IDS_PLUGIN_NAME) continue;  // each plug-in's own table holds it
        EXPECT_TRUE(texts.count(id)) << name << " = " << id << " has no text in the framework's table";
    }
    // The servo parameters' descriptions are found by the parameter's name instead.
    std::set<UINT> described;
    for (const platform::strings::Entry& entry : framework::ServoParamTexts()) described.insert(entry.id);
    for (const UINT id : texts) {
        if (described.count(id)) continue;
        EXPECT_TRUE(byId.count(id)) << "the framework's text " << id << " has no name in string_ids.h";
    }
}

}  // namespace
