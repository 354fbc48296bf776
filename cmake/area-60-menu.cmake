# The menu layer: the menu context, the draw helpers, the widget base with its
# icons and buttons, dialogs, the menu system and scene, and the title scene.
vesk_object_library(vesk_menu
  SOURCES
    menu/MenuContext.cpp
    menu/MenuDraw.cpp
    menu/MenuWidget.cpp
    menu/MenuIcon.cpp
    menu/MenuIconKinds.cpp
    menu/MenuBase.cpp
    menu/MenuStandIn.cpp
    menu/MenuStore.cpp
    menu/MenuSystem.cpp
    menu/MenuDialog.cpp
    menu/MenuScene.cpp
    menu/TitleScene.cpp
    menu/MenuNodeList.cpp
    menu/MenuPlaylistSort.cpp
    menu/MenuScrollText.cpp
    menu/MenuTitleBar.cpp
    menu/MenuMainBar.cpp
    menu/MenuFormWidgets.cpp
    menu/MenuPlayNode.cpp
    menu/MenuCardKinds.cpp
    menu/MenuRouteGeometry.cpp
    menu/MenuRouteView.cpp
    menu/MenuRouteViewPaint.cpp
    menu/StartMenu.cpp
    menu/ModeSelectWidgets.cpp
    menu/ModeSelectMenu.cpp
  LINK vesk_play vesk_gamelogic vesk_files vesk_app vesk_appeffect vesk_appdata vesk_effect vesk_config vesk_sound vesk_host vesk_hoststate vesk_gfx vesk_render vesk_mathio
       vesk_core PkgConfig::GLESV1)
