#pragma once
// An XML document (a server reply) with a current-element cursor. Replies are
// not NUL-terminated: parse them with Parse(data, length).
#include <tinyxml2.h>

class zuXmlTreeManager : public tinyxml2::XMLDocument {
  public:
    zuXmlTreeManager();
    virtual ~zuXmlTreeManager();

    void Release();
    // Parses into the document; the cursor is reset, as the old nodes go away.
    tinyxml2::XMLError Parse(const char* xml, size_t nBytes = static_cast<size_t>(-1));

    void SetCurrentNode(tinyxml2::XMLElement* element);
    tinyxml2::XMLElement* GetCurrentNode();
    tinyxml2::XMLElement* ResetCurrentNode();
    tinyxml2::XMLElement* ChangeCurrent_NextSibling(const char* name);
    tinyxml2::XMLElement* SearchCurrentChildren_ElementName(const char* name);

  private:
    tinyxml2::XMLElement* current_ = nullptr;
};
