/*
 * Keeps the preferences as an XML tree in memory and exchanges it with the host as one text. load
 * fills the tree, set and get work on the children of its root element, and save prints the tree
 * through io_ when dirty_ is set. A new or cleared store has no root, so set and get fail until
 * load or get_root provides one. The mutex is recursive because locked methods call each other, as
 * save calls print.
 */
#include "engine/host/UserPreferences.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kRootName = "root";

bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

UserPreferences* UserPreferences::getInstance() {
    static UserPreferences instance;
    return &instance;
}

// Whitespace is preserved so that blanks inside stored values survive parsing; the first argument
// turns entity handling on.
UserPreferences::UserPreferences() : doc_(new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)) {
    io_.load = vesk_preferencesHostLoad;
    io_.save = vesk_preferencesHostSave;
}

UserPreferences::~UserPreferences() {
    delete doc_;
}

void UserPreferences::setHostIo(const HostIo& io) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    io_.load = io.load != nullptr ? io.load : vesk_preferencesHostLoad;
    io_.save = io.save != nullptr ? io.save : vesk_preferencesHostSave;
}

// The key becomes an element name, hence the limits: "_a-1.b" passes, "9a" does not.
bool UserPreferences::isValidKey(const char* key) {
    if (key == nullptr || key[0] == '\0') return false;
    const unsigned char first = static_cast<unsigned char>(key[0]);
    if (!isAsciiLetter(first) && first != '_') return false;
    for (const char* p = key + 1; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!isAsciiLetter(c) && !isDigit(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

tinyxml2::XMLElement* UserPreferences::findRoot() {
    return doc_->FirstChildElement(kRootName);
}

void UserPreferences::resetToEmptyRoot() {
    // Clear deletes every node, so element pointers handed out earlier become invalid here.
    doc_->Clear();
    doc_->InsertEndChild(doc_->NewElement(kRootName));
}

void UserPreferences::clear() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    doc_->Clear();
    // With the flag at 0, save(false) after a clear leaves the host's text alone.
    dirty_ = 0;
}

bool UserPreferences::load() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::string text;
    const bool found = io_.load(text);
    if (!found || text.empty()) {
        resetToEmptyRoot();
    } else if (doc_->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // Unreadable text is replaced by an empty root only in memory. dirty_ stays 0, so the host
        // keeps its text until a later save writes over it.
        resetToEmptyRoot();
    }
    dirty_ = 0;
    return true;
}

std::string UserPreferences::print() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc_->Print(&printer);
    // CStrSize counts the terminator.
    const int size = printer.CStrSize();
    return std::string(printer.CStr(), size > 0 ? static_cast<size_t>(size - 1) : 0);
}

bool UserPreferences::save(bool force) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (dirty_ == 0 && !force) return true;
    const std::string text = print();
    // A failed save leaves dirty_ set, so the next save(false) tries again.
    if (!io_.save(text)) return false;
    dirty_ = 0;
    return true;
}

bool UserPreferences::set(const char* key, const char* value) {
    if (!isValidKey(key) || value == nullptr) return false;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    tinyxml2::XMLElement* root = findRoot();
    if (root == nullptr) return false;
    // An existing element is reused, which keeps one entry per key when values are set through
    // here.
    tinyxml2::XMLElement* element = root->FirstChildElement(key);
    if (element == nullptr) {
        element = doc_->NewElement(key);
        root->InsertFirstChild(element);
    }
    element->SetText(value);
    dirty_ = 1;
    return true;
}

bool UserPreferences::get(const char* key, std::string& out) {
    // Clearing first means that a false return leaves out empty.
    out.clear();
    if (!isValidKey(key)) return false;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    tinyxml2::XMLElement* root = findRoot();
    if (root == nullptr) return false;
    const tinyxml2::XMLElement* element = root->FirstChildElement(key);
    if (element == nullptr) return false;
    const char* text = element->GetText();
    // An element without text, such as <KEY/>, has a null GetText and counts as found with an
    // empty value.
    if (text != nullptr) out = text;
    return true;
}

bool UserPreferences::setAsInteger(const char* key, int value) {
    // The longest value, -2147483648, needs 11 characters and the terminator.
    char text[16] = {};
    std::snprintf(text, sizeof text, "%d", value);
    return set(key, text);
}

int UserPreferences::getAsInteger(const char* key, int defaultValue) {
    std::string text;
    // The default covers only a missing or refused key: stored "12abc" gives 12 and "abc" gives 0.
    if (!get(key, text)) return defaultValue;
    // atoi's reading (blanks, sign, leading digits, else 0), clamped instead of
    // overflowing.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

tinyxml2::XMLElement* UserPreferences::get_root(bool /*create*/) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    tinyxml2::XMLElement* root = findRoot();
    if (root == nullptr) {
        // Adding the root does not set dirty_, so this alone gives save(false) nothing to write.
        root = doc_->NewElement(kRootName);
        doc_->InsertEndChild(root);
    }
    return root;
}

tinyxml2::XMLElement* UserPreferences::get_element(const char* name, tinyxml2::XMLElement* parent,
                                                   bool create) {
    if (!isValidKey(name)) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Without a parent the search runs at the top level of the document, beside the root and not
    // inside it. The cast gives both choices the common type XMLNode.
    tinyxml2::XMLNode* owner = parent != nullptr ? static_cast<tinyxml2::XMLNode*>(parent) : doc_;
    tinyxml2::XMLElement* element = owner->FirstChildElement(name);
    if (element == nullptr && create) {
        element = doc_->NewElement(name);
        owner->InsertEndChild(element);
        dirty_ = 1;
    }
    return element;
}

bool UserPreferences::isDirty() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return dirty_ != 0;
}

void UserPreferences::setDirty() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    dirty_ = 1;
}
