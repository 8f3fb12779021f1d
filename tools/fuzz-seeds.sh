#!/usr/bin/env bash
# Writes the fuzz targets' large seeds, several MiB each, into a folder:
#   DIR/xml/     documents (events, answers and the configuration reader,
#                the bounds agreement target)
#   DIR/frames/  the same documents as event frames, each followed by a
#                small frame (the frame delivery target)
#   DIR/config/  the sample configuration file, and the same with a large
#                value, a large comment, and in UTF-16 (the configuration
#                reader)
#   DIR/limits/  each of libxml2's own limits (a name's, a text node's and an
#                attribute value's bytes, the depth) met exactly and passed
#                by one (the bounds agreement target)
#   DIR/resumption/  markup after libxml2's first fatal error in a value
#                past its limit (the bounds agreement target)
#   DIR/small/TARGET/  small seeds, at most 64 KiB each, one folder per
#                target (frames, events, answers, config, bounds): the
#                fixtures and hostile documents of tests/data that fit, and
#                small documents near the bounds made here. At this size a
#                target runs about a thousand inputs a second, where the
#                large seeds take a second each.
# They are made here rather than kept in the repository; the small hostile
# seeds live in tests/data/hostile. libFuzzer does not grow an input to
# these sizes. Every seed is at most 10 MiB, the -max_len that
# tests/fuzz/CMakeLists.txt gives, so libFuzzer reads each one whole.
#
#   tools/fuzz-seeds.sh build/fuzz/seeds
set -euo pipefail
out=${1:?usage: fuzz-seeds.sh DIR}
mkdir -p "$out/xml" "$out/frames" "$out/config" "$out/limits" "$out/resumption"
xml="$out/xml"
here=$(cd "$(dirname "$0")" && pwd)
sample="$here/../resources/configuration-sample.xml"

MiB=$((1024 * 1024))

# count copies of one byte
bytes() { head -c "$2" /dev/zero | tr '\0' "$1"; }
# count copies of a text (yes stops when head has its lines)
many() { (set +o pipefail; yes "$1" | head -n "$2" | tr -d '\n'); }

# Text and markup through libxml2's large-input paths: its buffer grows and
# moves while names, values and text are read.
{ printf '<DeliveredEvent><alertingDisplayName>'; bytes a $((4 * MiB)); printf '</alertingDisplayName></DeliveredEvent>'; } \
    >"$xml/text-4MiB.xml"
{ printf '<loginResponce Code="0" ext="'; bytes 7 $((2 * MiB)); printf '" sn="1"/>'; } >"$xml/attribute-value-2MiB.xml"
{ printf '<presence from="0" status="x"><presenceNote>'; many '&amp;&lt;&#x20AC;&#65;' $((MiB / 22)); printf '</presenceNote></presence>'; } \
    >"$xml/references-1MiB.xml"
{ printf '<message><![CDATA['; bytes b $((3 * MiB)); printf ']]></message>'; } >"$xml/cdata-3MiB.xml"
{ printf '<message><!--'; bytes c $((3 * MiB)); printf '%s' '--><text>t</text></message>'; } >"$xml/comment-3MiB.xml"
# Deep nesting: as deep as libxml2 reads, and far deeper (a fatal error in the
# middle of a large buffer).
{ printf '<DeliveredEvent>'; many '<a>' 254; many '</a>' 254; printf '</DeliveredEvent>'; } >"$xml/nesting-255.xml"
{ printf '<DeliveredEvent>'; many '<a>' 90000; many '</a>' 90000; printf '</DeliveredEvent>'; } >"$xml/nesting-90000.xml"
# Near the node bound: 45,000 elements of one attribute each.
{ printf '<contactList>'; many '<contact id="1"/>' 45000; printf '</contactList>'; } >"$xml/elements-45000.xml"
# Faults after megabytes of good text: a name holding U+FFFF, text holding
# "]]>", a character XML forbids, an unclosed tag at the end.
{ printf '<r>'; bytes a $((4 * MiB)); printf '<a\xEF\xBF\xBFb/></r>'; } >"$xml/name-with-uffff-after-4MiB.xml"
{ printf '<DeliveredEvent>'; bytes a $((4 * MiB)); printf ']]></DeliveredEvent>'; } >"$xml/cdata-end-in-text-after-4MiB.xml"
{ printf '<message><text>'; bytes d $((4 * MiB)); printf '\x01</text></message>'; } >"$xml/control-after-4MiB.xml"
{ printf '<DeliveredEvent><alertingDisplayName>'; bytes e $((4 * MiB)); printf '</alertingDisplayName><a b="'; } \
    >"$xml/unclosed-after-4MiB.xml"

# Other encodings: decoded before the check, in pieces; every character
# width, surrogate pairs and shifts crossing the pieces.
utf8_text() { many 'Zoë Ångström 東京 😀 ' "$1"; }
{ printf '\xFF\xFE'; { printf '<DeliveredEvent><alertingDisplayName>'; utf8_text 90000; printf '</alertingDisplayName></DeliveredEvent>'; } |
    iconv -f UTF-8 -t UTF-16LE; } >"$xml/utf16le-bom-3MiB.xml"
{ printf '\xFE\xFF'; { printf '<?xml version="1.0" encoding="UTF-16"?><message from="'; utf8_text 45000; printf '"><text>t</text></message>'; } |
    iconv -f UTF-8 -t UTF-16BE; } >"$xml/utf16be-declared-attribute-2MiB.xml"
{ printf '<?xml version="1.0" encoding="TIS-620"?><DeliveredEvent><alertingDisplayName>'; bytes '\241' $((2 * MiB)); printf '</alertingDisplayName></DeliveredEvent>'; } \
    >"$xml/tis620-2MiB.xml"
{ printf '<?xml version="1.0" encoding="ISO-2022-JP"?>'; { printf '<message><text>'; many '東京 a ' 200000; printf '</text></message>'; } |
    iconv -f UTF-8 -t ISO-2022-JP; } >"$xml/iso2022jp-2MiB.xml"
{ printf '<?xml version="1.0" encoding="UTF-7"?>'; { printf '<presence from="0" status="'; many 'Zoë 東京 ' 150000; printf '"/>'; } |
    iconv -f UTF-8 -t UTF-7; } >"$xml/utf7-attribute-2MiB.xml"

# The configuration file: the sample as it is, then grown where a reader
# might hold on to it.
config="$out/config"
cp "$sample" "$config/sample.xml"
{ sed -n '1,/<velkUrl /p' "$sample" | sed '$d'; printf '<velkUrl objectName="editVelkUrl" enabled="No">'; bytes u $((4 * MiB))
  printf '</velkUrl>\n'; sed -n '/<velkUrl /,$p' "$sample" | sed '1d'; } >"$config/value-4MiB.xml"
{ sed '$d' "$sample"; printf '<!--'; bytes c $((3 * MiB)); printf '%s\n' '--></configuration>'; } >"$config/comment-3MiB.xml"
{ printf '\xFF\xFE'; sed 's/encoding="UTF-8"/encoding="UTF-16"/' "$sample" | iconv -f UTF-8 -t UTF-16LE; } >"$config/utf16le.xml"

# libxml2's limits without XML_PARSE_HUGE: names of 50,000 bytes, text nodes
# and attribute values of 10,000,000, 256 open elements.
limit() {
    case $1 in
    value) printf '<DeliveredEvent x="'; bytes v "$2"; printf '"/>' ;;
    text) printf '<DeliveredEvent>'; bytes t "$2"; printf '</DeliveredEvent>' ;;
    element-name) printf '<DeliveredEvent><'; bytes n "$2"; printf '/></DeliveredEvent>' ;;
    attribute-name) printf '<DeliveredEvent '; bytes n "$2"; printf '="1"/>' ;;
    depth) many '<a>' "$2"; many '</a>' "$2" ;;
    esac
}
while read -r kind length; do
    limit "$kind" "$length" >"$out/limits/$kind-$length.xml"
done <<'EOF'
value 10000000
value 10000001
text 10000000
text 10000001
element-name 50000
element-name 50001
attribute-name 50000
attribute-name 50001
depth 256
depth 257
depth 258
EOF
# The check sees one attribute; libxml2 stops at the undeclared entity and
# may read on inside the value, past its limit, where a new attribute starts
# every few bytes.
{ printf '<DeliveredEvent x="&u;'; (set +o pipefail; seq 0 2000000 | sed "s/.*/ a&=''/" | tr -d '\n' | head -c $((10000001 - 3)))
  printf '"/>'; } >"$out/resumption/attributes-in-value-past-10000000.xml"

# Frames: a 4-byte big-endian length that counts the whole frame, the
# event invoke id, the document; then a small frame that must still arrive.
frame() {
    local body=$1 length
    length=$(($(stat -c %s "$body") + 8))
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    printf '9999'
    cat "$body"
}
small=$(mktemp)
trap 'rm -f "$small"' EXIT
printf '<presence from="0" status="Available"/>' >"$small"
for seed in "$xml"/*.xml; do
    { frame "$seed"; frame "$small"; } >"$out/frames/$(basename "$seed" .xml)-then-presence.frame"
done

# Small seeds: each target's folders of tests/data, as tests/fuzz/CMakeLists.txt
# lists them, without what passes 64 KiB.
seeds="$out/small"
data="$here/../tests/data"
most=$((64 * 1024))
rm -rf "$seeds"
mkdir -p "$seeds/frames" "$seeds/events" "$seeds/answers" "$seeds/config" "$seeds/bounds" "$seeds/xml"
pick() {
    local target=$1 folder file
    shift
    for folder in "$@"; do
        for file in "$folder"/*; do
            [ -f "$file" ] && [ "$(stat -c %s "$file")" -le "$most" ] || continue
            cp "$file" "$seeds/$target/$(basename "$folder")-$(basename "$file")"
        done
    done
}
# Near the bounds, small: nesting at and past libxml2's depth, a tag at the
# attribute bound, CDATA sections, prefixed names, blank text, UTF-16.
{ many '<a>' 256; many '</a>' 256; } >"$seeds/xml/depth-256.xml"
{ many '<a>' 258; many '</a>' 258; } >"$seeds/xml/depth-258.xml"
{ printf '<DeliveredEvent'; for i in $(seq 0 255); do printf ' a%d=""' "$i"; done; printf '/>'; } \
    >"$seeds/xml/attributes-256.xml"
printf '<message><![CDATA[a]]><text><![CDATA[<b/>]]>t</text><![CDATA[]]></message>' >"$seeds/xml/cdata-sections.xml"
printf '<p:presence xmlns:p="urn:p" p:from="0" status="x"><p:note>n</p:note></p:presence>' >"$seeds/xml/prefixed.xml"
printf '<contactList>\n  <contact id="1"/>\n\t<contact id="2">  </contact>\r\n</contactList>' >"$seeds/xml/blank-text.xml"
# UTF-16 with a byte-order mark, as XML asks of UTF-16 without a declaration.
presence='<presence from="100" status="Available"><note>Zo\xC3\xAB</note></presence>'
{ printf '\xFF\xFE'; printf "$presence" | iconv -f UTF-8 -t UTF-16LE; } >"$seeds/xml/presence-utf16le.xml"
{ printf '\xFE\xFF'; printf "$presence" | iconv -f UTF-8 -t UTF-16BE; } >"$seeds/xml/presence-utf16be.xml"
printf '\xFF\xFE<\0r\0/\0>\0' >"$seeds/xml/root-utf16le.xml"
printf '\xFE\xFF\0<\0r\0/\0>' >"$seeds/xml/root-utf16be.xml"
cp "$seeds/xml/"* "$seeds/events/"
cp "$seeds/xml/"* "$seeds/bounds/"
rm -r "$seeds/xml"
pick frames "$data/events" "$data/hostile/frames" "$data/hostile/events"
pick events "$data/events" "$data/hostile/events" "$data/hostile/resumption"
pick answers "$data/requests" "$data/hostile/requests"
pick config "$data/hostile/config"
cp "$sample" "$seeds/config/sample.xml"
pick bounds "$data/events" "$data/hostile/events" "$data/hostile/requests" "$data/hostile/resumption"

largest=$(find "$out" -type f -printf '%s\n' | sort -n | tail -n 1)
if [ "$largest" -gt $((10 * MiB)) ]; then
    echo "fuzz-seeds.sh: a seed of $largest bytes is past the 10 MiB -max_len" >&2
    exit 1
fi
echo "fuzz-seeds.sh: $(find "$out" -type f | wc -l) seeds in $out, the largest $largest bytes"
