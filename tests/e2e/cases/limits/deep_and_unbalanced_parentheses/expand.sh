# Prints the template $1 with @OPEN@ and @CLOSE@ replaced by runs of 10,000
# "(" and ")".
run() { head -c 10000 /dev/zero | tr '\0' "$1"; }
sed "s/@OPEN@/$(run '(')/g; s/@CLOSE@/$(run ')')/g" "$1"
