#!/usr/bin/env bash
# The guides' references, checked against the tree: every relative link in README.md,
# txepack/README.md and docs/*.md resolves (the file, and its #anchor against the target's headings); every repository path in
# backticks exists (a span whose first folder is one of the tree's top-level folders; build/ is
# output and not checked; * and ? match as in the shell); every scripts/NAME.sh exists; every
# `txepack COMMAND` is one of the tool's commands (the command tables in txepack/*.cpp) and every
# --option given to txepack (after it, in one command) appears in its sources; every installer switch (/NAME, upper case)
# is one that setup/field/command_line.cpp takes. Windows paths (C:\..., %ProgramData%\...,
# \\server\...) and URLs are never taken for repository paths; switches in code blocks are checked
# only in blocks that start ParvelSetup.exe, so other programs' switches are left alone.
#
# Usage: check_docs.sh [ROOT]   (default: this checkout). Prints one line per problem and ends
# with 1 when there is any.
set -euo pipefail
root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}
exec perl -CSD -Mutf8 -e '
use strict; use warnings;
my $root = shift;
sub slurp { my ($f) = @_; open(my $h, "<:encoding(UTF-8)", $f) or return ""; local $/; my $t = <$h>; close $h; return $t; }

# What the tree offers.
my %switch;
my $cl = slurp("$root/setup/field/command_line.cpp");
$switch{$1} = 1 while $cl =~ /name == u"(\/[A-Z?]+)"/g;
die "check_docs: no switches found in setup/field/command_line.cpp\n" unless %switch;
my (%command, %option);
for my $f (glob("$root/txepack/*.cpp")) {
    my $t = slurp($f);
    $command{$1} = 1 while $t =~ /\{"([a-z][a-z-]*)",\s*"\s*txepack /g;
    $option{$1} = 1 while $t =~ /"(--[a-z][a-z-]*)"/g;
}
die "check_docs: no txepack commands found in txepack/*.cpp\n" unless %command;
opendir(my $d, $root) or die; my %top = map { $_ => 1 } grep { !/^\./ && -d "$root/$_" && $_ ne "build" } readdir($d); closedir $d;

my @docs = ("README.md", "txepack/README.md", map { s/^\Q$root\E\///r } sort glob("$root/docs/*.md"), glob("$root/docs/*/*.md"));
my $problems = 0;
sub problem { my ($file, $what) = @_; print "$file: $what\n"; $problems++; }

# GitHub-style anchors of a Markdown file.
my %anchors_of;
sub anchors {
    my ($file) = @_;
    return $anchors_of{$file} if $anchors_of{$file};
    my %seen; my %a;
    my $in_fence = 0;
    for my $line (split /\n/, slurp("$root/$file")) {
        $in_fence = !$in_fence if $line =~ /^\s*```/;
        next if $in_fence || $line !~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
        my $slug = lc $1;
        $slug =~ s/\[([^\]]*)\]\([^)]*\)/$1/g;
        $slug =~ s/[^\w\- ]//g;
        $slug =~ s/ /-/g;
        my $n = $seen{$slug}++;
        $a{$n ? "$slug-$n" : $slug} = 1;
    }
    return $anchors_of{$file} = \%a;
}

sub check_switches {
    my ($file, $text) = @_;
    while ($text =~ /(?:^|[\s"\x27`(\[,])(\/[A-Z][A-Z]+|\/\?)(?=[=\s"\x27`),.;:\]|]|$)/g) {
        problem($file, "unknown installer switch $1") unless $switch{$1};
    }
}
sub check_txepack {
    my ($file, $text) = @_;
    while ($text =~ /\btxepack(?:\.exe)?[ \t]+([a-z][a-z-]*)/g) {
        problem($file, "unknown txepack command \"$1\"") unless $command{$1};
    }
    # Options count only where they follow the tool in one command (in cmake --build --target
    # txepack the options before the name belong to cmake).
    for my $command (split /&&|\|\||;|\|/, $text) {
        next unless $command =~ /\btxepack(?:\.exe)?\b(.*)$/s;
        my $after = $1;
        while ($after =~ /(?:^|\s)(--[a-z][a-z-]*)/g) {
            problem($file, "unknown txepack option $1") unless $option{$1};
        }
    }
}
sub check_scripts {
    my ($file, $text) = @_;
    while ($text =~ /(?<![\w\/.-])(scripts\/[\w.\/-]+\.sh)\b/g) {
        problem($file, "no such script $1") unless -f "$root/$1";
    }
}
sub check_path {
    my ($file, $span) = @_;
    return if $span =~ /[\s\\:%<>|"\x27=]/ || $span =~ /^\// || $span !~ /\//;
    my ($first) = split /\//, $span;
    return unless $top{$first};
    return if $span =~ /^scripts\/[\w.\/-]+\.sh$/;    # named by check_scripts
    return if $span =~ /[{}]/;
    my @hits = $span =~ /[*?]/ ? glob("$root/$span") : (-e "$root/$span" ? ($span) : ());
    problem($file, "no such path in the repository: $span") unless @hits;
}

for my $file (@docs) {
    my $text = slurp("$root/$file");
    # Code: fenced blocks and lines indented by four spaces or a tab outside a list item.
    my (@prose, @blocks);
    my ($in_fence, $block) = (0, undef);
    for my $line (split /\n/, $text) {
        if ($line =~ /^\s*```/) { $in_fence = !$in_fence; if ($in_fence) { $block = "" } else { push @blocks, $block; undef $block } push @prose, ""; next; }
        if ($in_fence || $line =~ /^(?: {4}|\t)/ && $line !~ /^\s*(?:[-*]|\d+\.)\s|^\s+!?\[/) {
            $block = "" unless defined $block;
            $block .= "$line\n";
            push @prose, "";
            next;
        }
        if (defined $block && !$in_fence && $line !~ /^\s*$/) { push @blocks, $block; undef $block; }
        push @prose, $line;
    }
    push @blocks, $block if defined $block;
    my $prose = join("\n", @prose);

    # Links and pictures.
    while ($prose =~ /!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g) {
        my $target = $1;
        next if $target =~ /^[a-z][a-z0-9+.-]*:/i;
        my ($path, $anchor) = split /#/, $target, 2;
        my $dir = $file =~ m{^(.*)/} ? $1 : ".";
        my $resolved = $path eq "" ? $file : "$dir/$path";
        1 while $resolved =~ s{(^|/)\./}{$1};
        1 while $resolved =~ s{[^/]+/\.\./}{};
        $resolved =~ s{^\./}{};
        if ($path ne "" && !-e "$root/$resolved") { problem($file, "broken link $target"); next; }
        if (defined $anchor && $anchor ne "" && $resolved =~ /\.md$/ && !anchors($resolved)->{$anchor}) {
            problem($file, "broken anchor $target");
        }
    }
    # Spans in backticks (never across a blank line).
    while ($prose =~ /`([^`]+?)`/gs) {
        my $span = $1;
        next if $span =~ /\n\s*\n/;
        $span =~ s/\s*\n\s*/ /g;
        check_path($file, $span);
        check_switches($file, $span);
        check_txepack($file, $span);
    }
    check_scripts($file, $prose);
    for my $b (@blocks) {
        check_scripts($file, $b);
        check_txepack($file, $_) for split /\n/, $b;
        check_switches($file, $b) if $b =~ /ParvelSetup(?:\.exe)?\b/;
    }
}
exit($problems ? 1 : 0);
' "$root"
