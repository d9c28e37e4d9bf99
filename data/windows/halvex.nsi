; The Windows installer: halvex-VERSION-setup.exe from the runnable folder of tools/build-windows.
; makensis -DVERSION=0.1 -DDIST=build-windows/dist -DICON=build-windows/halvex.ico
;          -DOUTFILE=build-windows/halvex-0.1-setup.exe data/windows/halvex.nsi
; For the operator alone (no administrator needed) or for every user of the computer; /S installs
; silently (for every user when run as administrator, else for the operator; /AllUsers or
; /CurrentUser choose), and the uninstaller's /S removes silently.
; A 64-bit installer for the 64-bit programs: it runs where they run, and nowhere else.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APPNAME "Halvex"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvex"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Halvex"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\Halvex"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!include MultiUser.nsh
!include MUI2.nsh

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${APPNAME} ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${DIST}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\halvex.exe"
!define MUI_FINISHPAGE_TEXT "$(WhereFilesGo)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString CmdPrompt ${LANG_RUSSIAN} "Командная строка Halvex"
LangString CmdPrompt ${LANG_ENGLISH} "Halvex command prompt"
; Where the operator's files go: none of them is removed with the program.
LangString WhereFilesGo ${LANG_RUSSIAN} "Настройки (prog.ini) и архив (archive.txt) Halvex хранит в папке, \
где запущен; из меню «Пуск» — в «Документах».$\r$\n$\r$\nХранилище записей: \
%LOCALAPPDATA%\Halvex\records.sqlite.$\r$\n$\r$\nЖурнал обмена пишется только с --wire-log ФАЙЛ, \
в этот файл.$\r$\n$\r$\nПри удалении программы эти файлы остаются."
LangString WhereFilesGo ${LANG_ENGLISH} "Halvex keeps its settings (prog.ini) and archive (archive.txt) \
in the folder it is started in; from the Start menu, in Documents.$\r$\n$\r$\nThe records store: \
%LOCALAPPDATA%\Halvex\records.sqlite.$\r$\n$\r$\nThe wire log is written only with \
--wire-log FILE, into that file.$\r$\n$\r$\nUninstalling the program leaves these files."

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APPNAME} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "GPL-3.0-or-later"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Halvex"
  SetOutPath "$INSTDIR"
  File "${DIST}\*.exe"
  File "${DIST}\*.dll"
  File "${DIST}\LICENSE.txt"
  File "${DIST}\README.txt"
  File "${ICON}"
  SetOutPath "$INSTDIR\platforms"
  File "${DIST}\platforms\*.dll"
  SetOutPath "$INSTDIR\styles"
  File "${DIST}\styles\*.dll"
  SetOutPath "$INSTDIR\sqldrivers"
  File "${DIST}\sqldrivers\*.dll"
  SetOutPath "$INSTDIR\translations"
  File "${DIST}\translations\*.qm"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Started from the Start menu, the program works in the operator's documents, where it keeps
  ; prog.ini and archive.txt; the command prompt opens there too, with halvexctl on its PATH.
  SetOutPath "$DOCUMENTS"
  CreateDirectory "$SMPROGRAMS\${APPNAME}"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk" "$INSTDIR\halvex.exe" "" "$INSTDIR\halvex.ico"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\$(CmdPrompt).lnk" "$SYSDIR\cmd.exe" \
    '/K "set PATH=$INSTDIR;%PATH%"' "$INSTDIR\halvex.ico"

  WriteRegStr SHCTX "Software\Halvex" "InstallFolder" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\halvex.ico"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: prog.ini, archive.txt and the records store
; (%LOCALAPPDATA%\Halvex) are the operator's and stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${APPNAME}\${APPNAME}.lnk"
  Delete "$SMPROGRAMS\${APPNAME}\$(CmdPrompt).lnk"
  RMDir "$SMPROGRAMS\${APPNAME}"
  Delete "$INSTDIR\platforms\*.dll"
  RMDir "$INSTDIR\platforms"
  Delete "$INSTDIR\styles\*.dll"
  RMDir "$INSTDIR\styles"
  Delete "$INSTDIR\sqldrivers\*.dll"
  RMDir "$INSTDIR\sqldrivers"
  Delete "$INSTDIR\translations\*.qm"
  RMDir "$INSTDIR\translations"
  Delete "$INSTDIR\halvex.exe"
  Delete "$INSTDIR\halvexctl.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\halvex.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTKEY}"
  DeleteRegKey SHCTX "Software\Halvex"
SectionEnd
