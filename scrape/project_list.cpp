#include "scrape/project_list.h"

#include <nlohmann/json.hpp>

#include "core/charset.h"

namespace lumora {
namespace {

// A field as the list shows it: strings as they are, numbers as written,
// anything else (absent, null, object) empty.
Text Cell(const nlohmann::json& project, const char* key) {
    const auto it = project.find(key);
    if (it == project.end()) return {};
    if (it->is_string()) return Utf8ToGbk(it->get_ref<const std::string&>());
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

// The answer: {"code":"0","msg":"…","total":"186","data":[{"projectId":"…",
// "projectName":"…","price":"…","website":"…","ydphone":"1",…},…]}. Projects
// without a website omit the field; names may come as \uXXXX escapes.
SourceRows ProjectListRows(const Text& pageText) {
    // The page was converted to GBK on arrival; JSON wants UTF-8 back, and
    // every character that survived the first conversion survives this one.
    const nlohmann::json answer = nlohmann::json::parse(GbkToUtf8(pageText), nullptr, false);
    if (!answer.is_object()) return {};
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array()) return {};
    SourceRows rows;
    for (const nlohmann::json& project : *data) {
        if (!project.is_object()) continue;
        rows.push_back({Cell(project, "projectName"), Cell(project, "website")});
    }
    return rows;
}

}  // namespace lumora
