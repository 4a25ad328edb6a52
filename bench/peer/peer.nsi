; The peer installer of the benchmark: the same payload, target layout,
; Programs-list values, Run value and shortcuts as setup.exe's install on
; NT 5.x, built with NSIS in its default compression (zlib, not solid).
; Nothing of this goes into the product; it is what we measure against.
;
; makensis -DPAYLOAD=<payload folder> -DOUTFILE=<installer> -DAPP_NAME=...
;          -DAPP_EXE=... -DFOLDER=... -DPUBLISHER=... -DVERSION=... peer.nsi

Unicode true
!include "FileFunc.nsh"
Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${FOLDER}"
RequestExecutionLevel admin

; A first page to show (the first-window figure) and the progress page.
Page directory
Page instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${FOLDER}"

Section "Install"
  SetOutPath "$INSTDIR\Uninstall"
  File "${PAYLOAD}/setup.exe"
  File "${PAYLOAD}/setup.ini"
  File "${PAYLOAD}/setupENU.dll"
  File "${PAYLOAD}/setupCHT.dll"
  File "${PAYLOAD}/setupCHS.dll"
  File "${PAYLOAD}/setupJPN.dll"
  File "${PAYLOAD}/setupDEU.dll"
  File "${PAYLOAD}/setupKOR.dll"
  File "${PAYLOAD}/setupFRA.dll"

  SetOutPath "$INSTDIR\Translations"
  File "${PAYLOAD}/Application/Translations/Tolvane_en.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_ja.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_zh_CN.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_zh_TW.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_de.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_ko.qm"
  File "${PAYLOAD}/Application/Translations/Tolvane_fr.qm"

  SetOutPath "$INSTDIR"
  File "${PAYLOAD}/setup.ini"
  File "${PAYLOAD}/Application/mingwm10.dll"
  File "${PAYLOAD}/Application/${APP_EXE}"

  SetOutPath "$INSTDIR\Images"
  File "${PAYLOAD}/Application/Images/*.*"

  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Run" "${APP_NAME}" '"$INSTDIR\${APP_EXE}" min'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall\setup.exe" delpkg'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall\setup.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall\setup.exe" delpkg quiet'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The desktop shortcut is the user's; the program group is everybody's.
  SetShellVarContext current
  CreateShortCut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${APP_NAME}"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}\Uninstall.lnk" "$INSTDIR\Uninstall\setup.exe" "delpkg"
SectionEnd
