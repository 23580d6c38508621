# Prints the record numbers of one tag of a .cdx in the order Perl's XBase::Index (Debian's
# libdbd-xbase-perl, an independent reader) walks it, comma separated.
# usage: perl xbase_index_order.pl FILE.cdx TAG TYPE   (TYPE: C or N)
use strict;
use XBase::Index;
my ($file, $tag, $type) = @ARGV;
my $index = XBase::Index->new($file, 'tag' => $tag, 'type' => $type)
  or die XBase::Index->errstr;
$index->prepare_select;
my @order;
while (my ($key, $recno) = $index->fetch) { push @order, $recno; }
print join(",", @order), "\n";
