; The Windows installer: a per-user install (no administrator prompt), Chinese texts.
;
; scripts/package-win32.sh builds it with makensis -INPUTCHARSET UTF8 and these defines:
;   QUAVIK_VERSION_NSH  version.nsh, written from assets/version.json by package_files.cmake
;                       (product name, version, company, copyright)
;   QUAVIK_STAGE        the folder with the files as shipped: quavik.exe, quavik-service.exe,
;                       www\ (the service's pages), README.txt
;   QUAVIK_ICON         the program's icon (assets/icon.ico)
;   QUAVIK_OUTFILE      the installer to write
;
; What it installs, for the current user:
;   %LOCALAPPDATA%\Programs\Quavik\  quavik.exe, quavik-service.exe (the local number-search
;                                   service, which the program starts; it runs on its own too)
;                                   with its pages in www\, README.txt, uninstall.exe
;   a Start-menu shortcut and (a component, selected by default) a desktop shortcut, both
;     named after the product and showing the program's icon
;   HKCU\...\Uninstall\Quavik  the entry in the list of installed programs
;   HKCU\...\FEATURE_BROWSER_EMULATION  quavik.exe = 11001 (the browser control's newest mode)
; It never writes or deletes the user's settings (%APPDATA%\Quavik\quavik.ini), so an upgrade,
; which is a plain install over the older one, keeps them.
;
; Command line:
;   quavik-<version>-setup.exe /S [/D=folder]   silent install (/D= last, unquoted)
;   uninstall.exe /S                            silent uninstall, keeps the user's settings
;   uninstall.exe /S /PURGE                     silent uninstall that deletes them too
; Exit code 0 on success, 2 when the install or uninstall was stopped (a running program).

Target x86-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "${QUAVIK_VERSION_NSH}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define APP_EXE "quavik.exe"
!define SERVICE_EXE "quavik-service.exe"
!define SERVICE_PAGES "www"
!define APP_README "README.txt"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_LIST "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_LIST}\Quavik"
!define EMULATION_KEY \
  "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
!define EMULATION_MODE 11001
!define SETTINGS_DIR "$APPDATA\Quavik"
!define SETTINGS_FILE "${SETTINGS_DIR}\quavik.ini"
!define SHORTCUT "${QUAVIK_PRODUCT_NAME}.lnk"
!define DEFAULT_PARENT "$LOCALAPPDATA\Programs"

Name "${QUAVIK_PRODUCT_NAME}"
OutFile "${QUAVIK_OUTFILE}"
InstallDir "${DEFAULT_PARENT}\Quavik"
; An upgrade goes where the older version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${QUAVIK_PRODUCT_NAME} ${QUAVIK_VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${QUAVIK_ICON}"
!define MUI_UNICON "${QUAVIK_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\${APP_README}"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"
!include "texts_zh_CN.nsh"

; The installer's own version resource.
VIProductVersion "${QUAVIK_VERSION}"
VIFileVersion "${QUAVIK_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${QUAVIK_PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${QUAVIK_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${QUAVIK_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${QUAVIK_PRODUCT_NAME} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${QUAVIK_COMPANY}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${QUAVIK_COPYRIGHT}"

Function .onInit
  SetShellVarContext current
FunctionEnd

; A running program cannot be replaced: ask to close it (Retry) or stop (Cancel; silent
; installs stop), rather than go on with the old file in place and report success.
Section "$(SecProgramName)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\${APP_EXE}"
    retry:
    ClearErrors
    FileOpen $0 "$INSTDIR\${APP_EXE}" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
      DetailPrint "$(ProgramNotReplaced)"
      SetErrorLevel 2
      Abort "$(ProgramNotReplaced)"
    ${EndIf}
    FileClose $0
  ${EndIf}
  File "${QUAVIK_STAGE}/${APP_EXE}"
  File "${QUAVIK_STAGE}/${SERVICE_EXE}"
  File /r "${QUAVIK_STAGE}/${SERVICE_PAGES}"
  File "${QUAVIK_STAGE}/${APP_README}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0
  WriteRegDWORD HKCU "${EMULATION_KEY}" "${APP_EXE}" ${EMULATION_MODE}
SectionEnd

Section "$(SecDesktopName)" SecDesktop
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0
SectionEnd

; The entry in the list of installed programs, last, so its size counts every file.
Section "-Register"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${QUAVIK_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUAVIK_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${QUAVIK_COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; --- uninstaller ---------------------------------------------------------------------------

Section "un.$(UnSecProgramName)" UnSecProgram
  SectionIn RO
  ; The program first: while it runs nothing is removed.
  ${If} ${FileExists} "$INSTDIR\${APP_EXE}"
    retry:
    ClearErrors
    Delete "$INSTDIR\${APP_EXE}"
    ${If} ${FileExists} "$INSTDIR\${APP_EXE}"
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
      DetailPrint "$(ProgramNotRemoved)"
      SetErrorLevel 2
      Abort "$(ProgramNotRemoved)"
    ${EndIf}
  ${EndIf}
  ; The service runs as the program's child, so it has ended with the program.
  Delete "$INSTDIR\${SERVICE_EXE}"
  RMDir /r "$INSTDIR\${SERVICE_PAGES}"
  Delete "$INSTDIR\${APP_README}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The folder that holds the default install folder, when that is left empty (never the parent
  ; of a folder the user chose).
  ${If} "$INSTDIR" == "${DEFAULT_PARENT}\Quavik"
    RMDir "${DEFAULT_PARENT}"
  ${EndIf}

  ; Shortcuts and registry values belong to the registered copy: a second copy installed
  ; elsewhere later took them over, and uninstalling this one leaves them to it.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$DESKTOP\${SHORTCUT}"
    DeleteRegValue HKCU "${EMULATION_KEY}" "${APP_EXE}"
    DeleteRegKey /ifempty HKCU "${EMULATION_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The list itself, when ours was its only entry (the install made it then).
    DeleteRegKey /ifempty HKCU "${UNINSTALL_LIST}"
  ${EndIf}
SectionEnd

Section /o "un.$(UnSecSettingsName)" UnSecSettings
  Delete "${SETTINGS_FILE}"
  RMDir "${SETTINGS_DIR}"
SectionEnd

Function un.onInit
  SetShellVarContext current
  ; /PURGE ticks "delete my settings" (the only way to ask for it in a silent uninstall).
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
