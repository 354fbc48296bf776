# The web-request client over the host's connection object, the server manager that owns it, the host-call
# interface of the online services with its JNI adapter, and the download-name check.
vesk_object_library(vesk_net
  SOURCES
    online/kpNetworkCpp.cpp
    online/kpNetworkAes.cpp
    online/kpServerManager.cpp
    online/kpNetworkNatives.cpp
    online/VeskOnlineHostJni.cpp
    online/VeskDownloadName.cpp
  LINK vesk_core vesk_hoststate vesk_config vesk_netcrypto PkgConfig::TINYXML2 JNI::JNI)
