/*
 * Parses small XML fragments from memory and checks where the document's cursor stands after each
 * kind of search. A sibling walk moves the cursor to the element it returns, a child search leaves
 * it alone, and SetCurrentNode and ResetCurrentNode place it directly. Relative searches start
 * from wherever the cursor was left, so the order of calls inside a test matters.
 */
#include "engine/host/zuXmlTreeManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(XmlTreeManagerTest, SiblingWalkMovesTheCursor) {
    zuXmlTreeManager doc;
    const std::string reply = "<a/><item>1</item><b/><item>2</item>";
    ASSERT_EQ(doc.Parse(reply.data(), reply.size()), tinyxml2::XML_SUCCESS);
    // The cursor begins on the first element, so the walk goes from a to the first item; the
    // second call then steps over b.
    tinyxml2::XMLElement* item = doc.ChangeCurrent_NextSibling("item");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetText(), "1");
    EXPECT_EQ(doc.GetCurrentNode(), item);
    item = doc.ChangeCurrent_NextSibling("item");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetText(), "2");
    EXPECT_EQ(doc.ChangeCurrent_NextSibling("item"), nullptr);
    // The cursor fell off the end: the next call starts from the first element again.
    EXPECT_EQ(doc.GetCurrentNode(), doc.FirstChildElement("a"));
}

TEST(XmlTreeManagerTest, ChildSearchLeavesTheCursorAndResetGoesToTheFirstElement) {
    zuXmlTreeManager doc;
    const std::string reply = "<root><code>0</code><message><ja>a</ja><en>b</en></message></root>";
    ASSERT_EQ(doc.Parse(reply.data(), reply.size()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* message = doc.SearchCurrentChildren_ElementName("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(doc.GetCurrentNode(), doc.RootElement());
    // The element en is a child of message, not of root, so the cursor has to be placed on message
    // first.
    doc.SetCurrentNode(message);
    ASSERT_NE(doc.SearchCurrentChildren_ElementName("en"), nullptr);
    EXPECT_STREQ(doc.SearchCurrentChildren_ElementName("en")->GetText(), "b");
    EXPECT_EQ(doc.SearchCurrentChildren_ElementName("fr"), nullptr);
    EXPECT_EQ(doc.ResetCurrentNode(), doc.RootElement());
}

TEST(XmlTreeManagerTest, EmptyOrReleasedDocumentGivesNull) {
    zuXmlTreeManager doc;
    EXPECT_EQ(doc.GetCurrentNode(), nullptr);
    EXPECT_EQ(doc.ChangeCurrent_NextSibling("x"), nullptr);
    EXPECT_EQ(doc.SearchCurrentChildren_ElementName("x"), nullptr);
    const char* reply = "<root><x/></root>";
    ASSERT_EQ(doc.Parse(reply, std::strlen(reply)), tinyxml2::XML_SUCCESS);
    ASSERT_NE(doc.SearchCurrentChildren_ElementName("x"), nullptr);
    doc.Release();
    EXPECT_EQ(doc.GetCurrentNode(), nullptr);
}

TEST(XmlTreeManagerTest, ReparseDropsTheOldCursor) {
    zuXmlTreeManager doc;
    const char* first = "<a/><b/>";
    ASSERT_EQ(doc.Parse(first, std::strlen(first)), tinyxml2::XML_SUCCESS);
    // Moves the cursor off the first element, so a position kept across the second Parse would
    // show up below.
    ASSERT_NE(doc.ChangeCurrent_NextSibling("b"), nullptr);
    // A reply that is not NUL-terminated: only the given length is read.
    const char second[] = {'<', 'c', '/', '>', '<', 'd'};
    // The first four bytes are exactly the closed element c; reading on into the unfinished tag
    // would make the parse fail.
    ASSERT_EQ(doc.Parse(second, 4), tinyxml2::XML_SUCCESS);
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    EXPECT_STREQ(doc.GetCurrentNode()->Name(), "c");
}

}  // namespace
