; The installer's and uninstaller's own texts (the wizard's standard texts come with NSIS's
; SimpChinese language). Included by quavik.nsi after its languages are set.

LangString SecProgramName ${LANG_SIMPCHINESE} "主程序"
LangString SecDesktopName ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString UnSecProgramName ${LANG_SIMPCHINESE} "程序文件、快捷方式和注册表项"
LangString UnSecSettingsName ${LANG_SIMPCHINESE} "同时删除我的设置（%APPDATA%\Quavik\quavik.ini）"

LangString ProgramRunning ${LANG_SIMPCHINESE} \
  "$(^NameDA) 正在运行。$\r$\n$\r$\n请先关闭它，然后点击“重试”；点击“取消”放弃。"
LangString ProgramNotReplaced ${LANG_SIMPCHINESE} "无法替换正在运行的程序：$INSTDIR\quavik.exe"
LangString ProgramNotRemoved ${LANG_SIMPCHINESE} "无法删除正在运行的程序：$INSTDIR\quavik.exe"
