/*
 * Walks a parsed document with one cursor into nodes that the tinyxml2 base class owns. Parsing or
 * releasing drops the cursor, and the navigating calls start an unset one at the first top-level
 * element.
 */
#include "engine/host/zuXmlTreeManager.h"

zuXmlTreeManager::zuXmlTreeManager() : tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE) {}

zuXmlTreeManager::~zuXmlTreeManager() {
    Release();
}

void zuXmlTreeManager::Release() {
    Clear();
    current_ = nullptr;
}

tinyxml2::XMLError zuXmlTreeManager::Parse(const char* xml, size_t nBytes) {
    current_ = nullptr;
    return tinyxml2::XMLDocument::Parse(xml, nBytes);
}

void zuXmlTreeManager::SetCurrentNode(tinyxml2::XMLElement* element) {
    current_ = element;
}

tinyxml2::XMLElement* zuXmlTreeManager::GetCurrentNode() {
    if (current_ == nullptr) current_ = FirstChildElement();
    return current_;
}

tinyxml2::XMLElement* zuXmlTreeManager::ResetCurrentNode() {
    current_ = FirstChildElement();
    return current_;
}

tinyxml2::XMLElement* zuXmlTreeManager::ChangeCurrent_NextSibling(const char* name) {
    if (GetCurrentNode() == nullptr) return nullptr;
    // With no further match the cursor becomes null, so the next GetCurrentNode starts over at the
    // top.
    current_ = current_->NextSiblingElement(name);
    return current_;
}

tinyxml2::XMLElement* zuXmlTreeManager::SearchCurrentChildren_ElementName(const char* name) {
    if (GetCurrentNode() == nullptr) return nullptr;
    // The cursor stays on the parent; descending takes a SetCurrentNode with the result.
    return current_->FirstChildElement(name);
}
