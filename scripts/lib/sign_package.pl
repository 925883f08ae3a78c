#!/usr/bin/perl
# sign_package.pl FILE SEQUENCE KEY_FILE PASSPHRASE_FILE KEY_ID: writes FILE.sig for the bytes FILE
# holds now, signed with the plain openssl command line (see sign_package.sh). One process for the
# whole signature but openssl's: the test runs sign a few hundred packages each.
use strict;
use warnings;
use Digest::SHA;
use Encode qw(decode encode);
use File::Temp qw(tempfile);
use MIME::Base64 qw(encode_base64);

my ($file, $sequence, $key, $passphrase, $id) = @ARGV;
die "usage: sign_package.pl FILE SEQUENCE KEY_FILE PASSPHRASE_FILE KEY_ID\n" unless defined $id;

open(my $package, '<:raw', $file) or die "$file: $!\n";
my $sha = Digest::SHA->new(256);
$sha->addfile($package);
my $size = -s $file;
seek($package, 0, 0) or die "$file: $!\n";
my $header = <$package> // '';
close $package;

# The title: the header's first field, each byte less 0xFD (modulo 256), read as Windows-1252.
chomp $header;
$header =~ s/\r$//;
my $plain = join '', map { chr((ord($_) + 3) % 256) } split //, $header;
my $first_field = join '', map { (split /,/, $_, 2)[0] // '' } split /\n/, $plain, -1;
my $title = encode('UTF-8', decode('cp1252', $first_field));

my @t = gmtime;
my $signed = sprintf '%04d-%02d-%02dT%02d:%02d:%02dZ', $t[5] + 1900, $t[4] + 1, @t[3, 2, 1, 0];
my $lines = "parvel-signature: 1\nkey: $id\npackage-sha256: " . $sha->hexdigest . "\npackage-size: $size\n"
    . "package: $title\nsequence: $sequence\nsigned: $signed\n";

my ($tmp, $tmp_name) = tempfile(UNLINK => 1);
binmode $tmp;
print $tmp $lines;
close $tmp or die "$tmp_name: $!\n";
my @pass = $passphrase ne '' ? ('-passin', "file:$passphrase") : ();
open(my $openssl, '-|', 'openssl', 'dgst', '-sha256', '-sign', $key, @pass, $tmp_name) or die "openssl: $!\n";
binmode $openssl;
my $der = do { local $/; <$openssl> } // '';
close $openssl or die "openssl could not sign with $key\n";

# DER SEQUENCE { INTEGER r, INTEGER s } -> r||s, 32 big-endian bytes each.
my $at = 0;
my $byte = sub { die "openssl gave no ECDSA signature\n" if $at >= length $der; ord substr($der, $at++, 1) };
my $length = sub {
    my $l = $byte->();
    return $l unless $l & 0x80;
    my $n = $l & 0x7f;
    $l = 0;
    $l = ($l << 8) | $byte->() for 1 .. $n;
    return $l;
};
$byte->() == 0x30 or die "openssl gave no ECDSA signature\n";
$length->();
my $rs = '';
for (1 .. 2) {
    $byte->() == 0x02 or die "openssl gave no ECDSA signature\n";
    my $l = $length->();
    my $v = substr($der, $at, $l);
    $at += $l;
    $v =~ s/^\x00+//;
    die "openssl gave no P-256 signature\n" if length $v > 32;
    $rs .= ("\x00" x (32 - length $v)) . $v;
}

open(my $sig, '>:raw', "$file.sig") or die "$file.sig: $!\n";
print $sig $lines, 'signature: ', encode_base64($rs, ''), "\n";
close $sig or die "$file.sig: $!\n";
