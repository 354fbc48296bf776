# The online services over the web-request client: the server session and start reply, the common
# query, stage-clear reports and their queue, the data synchronisation, the resource-pack updater.
vesk_object_library(vesk_online
  SOURCES
    online/VeskServerQuery.cpp
    online/VeskSession.cpp
    online/VeskStageClearQueue.cpp
    online/VeskPackUpdater.cpp
    online/VeskServerClient.cpp
  LINK vesk_net vesk_netcrypto vesk_appdata vesk_config vesk_files vesk_files_device vesk_core PkgConfig::TINYXML2)
