#!/bin/sh
# Renders the application icons from padlock.svg.
# Needs librsvg2-bin (rsvg-convert), icnsutils (png2icns) and imagemagick (convert).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render() { rsvg-convert -w "$1" -h "$1" padlock.svg -o "$2"; }

render 32 32x32.png
render 128 128x128.png
render 256 128x128@2x.png
render 512 icon.png
png2icns icon.icns 32x32.png 128x128.png 128x128@2x.png icon.png
for size in 16 48 64 256; do render "$size" "$tmp/$size.png"; done
convert "$tmp/16.png" 32x32.png "$tmp/48.png" "$tmp/64.png" "$tmp/256.png" icon.ico
