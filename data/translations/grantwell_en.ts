<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English plural forms: Qt picks the form for a count ("%Ln item(s)") only
     through a translation, so English has one too. Only texts with a count
     are here; every other text is shown as the code writes it. -->
<TS version="2.1" language="en">
<context>
    <name>acl_editor</name>
    <message numerus="yes">
        <source>This folder and everything inside (%Ln item(s))</source>
        <translation>
            <numerusform>This folder and everything inside (%Ln item)</numerusform>
            <numerusform>This folder and everything inside (%Ln items)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>file_details_view</name>
    <message numerus="yes">
        <source>%Ln item(s) belong(s) to</source>
        <translation>
            <numerusform>%Ln item belongs to</numerusform>
            <numerusform>%Ln items belong to</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln other people: %1</source>
        <translation>
            <numerusform>another person: %1</numerusform>
            <numerusform>%Ln other people: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln more</source>
        <translation>
            <numerusform>%Ln more</numerusform>
            <numerusform>%Ln more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> (%Ln item(s))</source>
        <translation>
            <numerusform> (%Ln item)</numerusform>
            <numerusform> (%Ln items)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> (more than %Ln item(s))</source>
        <translation>
            <numerusform> (more than %Ln item)</numerusform>
            <numerusform> (more than %Ln items)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>reset_flow</name>
    <message numerus="yes">
        <source>Stopped after %1 of %Ln item(s)</source>
        <translation>
            <numerusform>Stopped after %1 of %Ln item</numerusform>
            <numerusform>Stopped after %1 of %Ln items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reset %Ln item(s) inside %1?</source>
        <translation>
            <numerusform>Reset %Ln item inside %1?</numerusform>
            <numerusform>Reset %Ln items inside %1?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>history_undo</name>
    <message numerus="yes">
        <source>%Ln item(s) changed since and were left as they are:</source>
        <translation>
            <numerusform>%Ln item changed since and was left as it is:</numerusform>
            <numerusform>%Ln items changed since and were left as they are:</numerusform>
        </translation>
    </message>
</context>
</TS>
