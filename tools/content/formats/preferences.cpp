// The preference store's document: writer and dump through UserPreferences.
#include "tools/content/formats/preferences.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/host/UserPreferences.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {
namespace {

// The store talks to these instead of a Java host while the tool uses it.
std::string& hostText() {
    static std::string text;
    return text;
}
bool hostHasText = false;

bool toolLoad(std::string& out) {
    out = hostText();
    return hostHasText;
}

bool toolSave(const std::string& text) {
    hostText() = text;
    hostHasText = true;
    return true;
}

void useToolHost(const std::string* text) {
    hostText() = text != nullptr ? *text : std::string();
    hostHasText = text != nullptr;
    UserPreferences::HostIo io;
    io.load = toolLoad;
    io.save = toolSave;
    UserPreferences::getInstance()->setHostIo(io);
}

void dumpElement(JsonWriter& out, const tinyxml2::XMLElement* element) {
    if (element->FirstChildElement() == nullptr) {
        const char* text = element->GetText();
        out.value(text != nullptr ? text : "");
        return;
    }
    // A key holding records: its children in order, each as {name: value}.
    out.beginArray();
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
        out.beginObject();
        out.key(c->Name());
        dumpElement(out, c);
        out.endObject();
    }
    out.endArray();
}

int detectPreferences(const DumpInput& in) {
    static const char kStart[] = "<root";
    return in.bytes.size() >= 5 && std::string(in.bytes.begin(), in.bytes.begin() + 5) == kStart ? 2 : 0;
}

bool dumpPreferences(const DumpInput& in, JsonWriter& out, std::string& reason) {
    const std::string text(in.bytes.begin(), in.bytes.end());
    // The store silently starts empty on a damaged document; the dump says so.
    tinyxml2::XMLDocument check(true, tinyxml2::PRESERVE_WHITESPACE);
    if (check.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        reason = std::string("not a preference document: ") + check.ErrorStr();
        return false;
    }
    if (check.FirstChildElement("root") == nullptr) {
        reason = "not a preference document: no root element";
        return false;
    }
    UserPreferences* prefs = UserPreferences::getInstance();
    useToolHost(&text);
    prefs->load();
    prefs->lock();
    out.beginObject();
    out.key("keys");
    out.beginArray();
    for (const tinyxml2::XMLElement* e = prefs->get_root(false)->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        out.beginObject();
        out.key(e->Name());
        dumpElement(out, e);
        out.endObject();
    }
    out.endArray();
    out.endObject();
    prefs->unlock();
    return true;
}

// vesk-content preferences OUT.xml KEY=VALUE...: the document after setting
// the keys in that order.
int runPreferences(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vesk-content preferences OUT.xml KEY=VALUE...\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 2; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq == nullptr) {
            std::fprintf(stderr, "vesk-content: expected KEY=VALUE, got \"%s\"\n", argv[i]);
            return 2;
        }
        keys.emplace_back(std::string(argv[i], static_cast<size_t>(eq - argv[i])), std::string(eq + 1));
    }
    std::string doc;
    std::string refused;
    if (!buildPreferenceDocument(keys, doc, &refused)) {
        std::fprintf(stderr, "vesk-content preferences: the key \"%s\" is not an XML name\n",
                     refused.c_str());
        return 1;
    }
    return writeOutputFile(argv[1], doc.data(), doc.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.commands.push_back(
        {"preferences", "preferences OUT.xml KEY=VALUE...   the preference document (last key first)",
         runPreferences,
         "Sets each KEY to VALUE in the order given, as the game's preference store does, and writes\n"
         "the document it keeps with the host under \"DATA\" (the key set last prints first). A KEY\n"
         "must be an XML name (an ASCII letter or '_' first, then ASCII letters, digits, '_', '-' or '.'); "
         "the\n"
         "VALUE is any text after the first '='.\n"});
    f.name = "preferences";
    f.summary = "the preference store's document (the host's \"DATA\" string): every key in order";
    f.detect = detectPreferences;
    f.dump = dumpPreferences;
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace

bool buildPreferenceDocument(const std::vector<std::pair<std::string, std::string>>& keys, std::string& out,
                             std::string* refusedKey) {
    UserPreferences* prefs = UserPreferences::getInstance();
    useToolHost(nullptr);
    prefs->load();
    for (const auto& k : keys) {
        if (!prefs->set(k.first.c_str(), k.second.c_str())) {
            if (refusedKey) *refusedKey = k.first;
            return false;
        }
    }
    out = prefs->print();
    return true;
}

}  // namespace content
}  // namespace vesk
