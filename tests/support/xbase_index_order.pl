# Prints the record numbers of one tag of a .cdx in the order Perl's XBase::Index (Debian's
# libdbd-xbase-perl, an independent reader) walks it, comma separated.
# usage: perl xbase_index_order.pl FILE.cdx TAG TYPE [keys | seek HEXKEY]   (TYPE: C or N)
#   keys: each entry as RECNO:HEXKEY, in the same order;
#   seek: the entry XBase::Index finds by searching for the key HEXKEY, as RECNO:HEXKEY.
use strict;
use XBase::Index;
my ($file, $tag, $type, $mode, $hex) = @ARGV;
my $index = XBase::Index->new($file, 'tag' => $tag, 'type' => $type)
  or die XBase::Index->errstr;
if (defined $mode && $mode eq 'seek') {
  $index->prepare_select_eq(pack('H*', $hex)) or die XBase::Index->errstr;
  my ($key, $recno) = $index->fetch;
  print defined $recno ? "$recno:" . unpack('H*', $key) . "\n" : "none\n";
  exit 0;
}
$index->prepare_select;
my @order;
while (my ($key, $recno) = $index->fetch) {
  push @order, (defined $mode && $mode eq 'keys') ? "$recno:" . unpack('H*', $key) : $recno;
}
print join(",", @order), "\n";
