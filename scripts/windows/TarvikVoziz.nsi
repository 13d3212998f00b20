; The installer of the operator's program for Windows, made by scripts/windows_installer.sh
; with Debian's NSIS. STAGE is the finished program folder; VERSION and OUTFILE are given.
; A silent install (/S) goes to C:\TarvikVoziz unless /D= says otherwise. The settings file
; (TarvikVerez.ini) and journals that are already there are the laboratory's and are kept.
; A 64-bit installer: the program is 64-bit, and a Wine without 32-bit support runs it too.
Target amd64-unicode
!include "MUI2.nsh"

Name "Tarvik Voziz ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\TarvikVoziz"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Program"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; The program, its libraries, plugins, translation, images and help: replaced on reinstall.
  File /r /x "*.db" /x "TarvikVerez.ini" /x "DBCustom" "${STAGE}\*.*"
  ; Empty journals only where there are none.
  SetOverwrite off
  SetOutPath "$INSTDIR\DB10180"
  File "${STAGE}\DB10180\krotest.db"
  SetOutPath "$INSTDIR\db12801"
  File "${STAGE}\db12801\test12801.db"
  SetOverwrite on
  CreateDirectory "$INSTDIR\DBCustom"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Tarvik Voziz"
  CreateShortcut "$SMPROGRAMS\Tarvik Voziz\Tarvik Voziz.lnk" "$INSTDIR\TarvikVoziz.exe" "" "$INSTDIR\TarvikVoziz.exe" 0
  CreateShortcut "$SMPROGRAMS\Tarvik Voziz\Удалить Tarvik Voziz.lnk" "$INSTDIR\Uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The journals, results files and settings stay: they are the laboratory's records.
  Delete "$SMPROGRAMS\Tarvik Voziz\*.lnk"
  RMDir "$SMPROGRAMS\Tarvik Voziz"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\TarvikVoziz.exe"
  Delete "$INSTDIR\TarvikVerez.html"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\Res"
  Delete "$INSTDIR\Uninstall.exe"
SectionEnd
