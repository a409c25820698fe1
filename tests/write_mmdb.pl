#!/usr/bin/perl
# Writes a small MaxMind-format database for the tests (Debian's libmaxmind-db-writer-perl):
#   write_mmdb.pl asn OUT NETWORK=ASN=NAME ...
#   write_mmdb.pl country OUT NETWORK=CODE ...
# Reserved networks (the documentation ranges the tests use) are kept.
use strict;
use warnings;
use MaxMind::DB::Writer::Tree;

my ($kind, $out, @entries) = @ARGV;
die "usage: write_mmdb.pl asn|country OUT ENTRY...\n" unless $kind && $out;
my %types = (
    autonomous_system_number       => 'uint32',
    autonomous_system_organization => 'utf8_string',
    country                        => 'map',
    iso_code                       => 'utf8_string',
);
my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version               => 6,
    record_size              => 24,
    database_type            => $kind eq 'asn' ? 'Test-ASN' : 'Test-Country',
    languages                => ['en'],
    description              => { en => 'A database of the tests' },
    remove_reserved_networks => 0,
    map_key_type_callback    => sub { $types{ $_[0] } },
);
for my $entry (@entries) {
    my ($network, $value, $name) = split /=/, $entry, 3;
    my $data = $kind eq 'asn'
        ? { autonomous_system_number => $value + 0, autonomous_system_organization => $name }
        : { country => { iso_code => $value } };
    $tree->insert_network($network, $data);
}
open my $file, '>:raw', "$out.part" or die "$out.part: $!\n";
$tree->write_tree($file);
close $file or die "$out.part: $!\n";
# Replaced in one step, as an updater would.
rename "$out.part", $out or die "$out: $!\n";
