#pragma once
// The deployment settings of this build: values shared with the server and the
// archive tools. Never log or show them.
#include <string>

namespace vesk {
namespace deployment {

enum class Value {
    ArchivePassword,  // 16 ASCII letters and digits
    AesKey,           // 32 bytes
    AesIv,            // 16 bytes
    QueryTag,         // 17 characters appended to every query
    PurchaseTag,      // 17 characters appended by the shop's encryption native
};

std::string valueOf(Value v);

inline std::string archivePassword() {
    return valueOf(Value::ArchivePassword);
}
inline std::string aesKey() {
    return valueOf(Value::AesKey);
}
inline std::string aesIv() {
    return valueOf(Value::AesIv);
}
inline std::string queryTag() {
    return valueOf(Value::QueryTag);
}
inline std::string purchaseTag() {
    return valueOf(Value::PurchaseTag);
}

}  // namespace deployment
}  // namespace vesk
