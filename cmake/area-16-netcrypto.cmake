# The query cipher (AES, its CBC mode and the hex facade of the server protocol) and base64.
vesk_object_library(vesk_netcrypto
  SOURCES
    net/aes.cpp
    net/aesManager.cpp
    net/base64.cpp
  LINK vesk_deployment PkgConfig::ZLIB)
