; The Windows installer: Orvanta and Orvanta Host for the current user (the
; default) or for all users, with Start menu entries, an entry in the
; installed programs and an uninstaller. scripts/windows/installer.sh makes
; it: makensis -DVERSION=x.y.z -DSTAGE=<folder laid out as installed>
; -DICONS=<folder with orvanta.ico, orvanta-host.ico> -DOUTFILE=<setup.exe>.
;
; Installed as on Linux: bin\ holds the programs and what they need,
; share\orvanta\ what a user's folder starts from, the demo feed and the
; world lines. The programs never write beside themselves; each keeps its
; files in a folder of the user's own, which uninstalling leaves alone.
;
; Silent: setup.exe /S [/AllUsers | /CurrentUser] [/D=folder]

Unicode true
; 64-bit, as the programs are; and wine64 runs it without 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Orvanta"
!define PUBLISHER "Orvanta"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "Orvanta"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICONS}\orvanta.ico"
!define MUI_UNICON "${ICONS}\orvanta.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\orvanta.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Orvanta"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The version in the setup file's properties.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Orvanta developers"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Only a folder this installer made (its uninstaller and share\orvanta are
; there) is emptied: a folder picked by mistake keeps what it held.
!macro RemoveProgramFiles
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
  ${AndIf} ${FileExists} "$INSTDIR\share\orvanta\*.*"
    RMDir /r "$INSTDIR\bin"
    RMDir /r "$INSTDIR\share"
  ${EndIf}
!macroend

Section "Orvanta"
  ; A new release replaces the programs whole: nothing of an older one stays.
  !insertmacro RemoveProgramFiles
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\bin"
  File /r "${STAGE}\share"
  SetOutPath "$INSTDIR\share\orvanta"
  File "${ICONS}\orvanta.ico"
  File "${ICONS}\orvanta-host.ico"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR\bin"
  CreateShortCut "$SMPROGRAMS\Orvanta.lnk" "$INSTDIR\bin\orvanta.exe" "" \
    "$INSTDIR\share\orvanta\orvanta.ico" 0 SW_SHOWNORMAL "" "Follow APRS stations in your mapping program"
  CreateShortCut "$SMPROGRAMS\Orvanta Host.lnk" "$INSTDIR\bin\orvanta-host.exe" "" \
    "$INSTDIR\share\orvanta\orvanta-host.ico" 0 SW_SHOWNORMAL "" "The APRS station host: hears the radio and APRS-IS"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\share\orvanta\orvanta.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, as the installed-programs list shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; What the installer put there, and nothing of the user's: their folders
; are under their own profile, not here.
Section "Uninstall"
  Delete "$SMPROGRAMS\Orvanta.lnk"
  Delete "$SMPROGRAMS\Orvanta Host.lnk"
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
