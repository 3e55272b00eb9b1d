// A 16-bit Fibonacci LFSR with a synchronous reset to a seed, feeding a 100-bit shift
// register with enable, plus a 4-stage delay line of bytes (a memory), a 3-stage chain
// of nibble registers without logic between them, declared against the data flow so
// that Yosys's order file lists each of them before the register that feeds it, and a
// byte register that shifts itself (its D is its own output, one bit up).
// Registers without reset start at 0, like every net of the simulation; in the ASAP7
// flavour that is their inverted output, so they hold ones until data arrives.
module shift_lfsr (
    input             clk,
    input             rst,
    input             en,
    input             sin,
    input      [7:0]  byte_in,
    input      [3:0]  nib_in,
    output reg [15:0] lfsr,
    output reg [99:0] chain,
    output            sout,
    output     [7:0]  byte_out,
    output     [6:0]  ones,
    output     [3:0]  nib_out,
    output reg [7:0]  window
);
  reg [7:0] delay [0:3];

  always @(posedge clk)
    if (rst)
      lfsr <= 16'hace1;
    else
      lfsr <= {lfsr[14:0], lfsr[15] ^ lfsr[13] ^ lfsr[12] ^ lfsr[10]};

  always @(posedge clk)
    if (rst)
      chain <= 100'd0;
    else if (en)
      chain <= {chain[98:0], sin ^ lfsr[0]};

  always @(posedge clk) begin
    delay[0] <= byte_in;
    delay[1] <= delay[0];
    delay[2] <= delay[1];
    delay[3] <= delay[2];
  end

  reg [3:0] a_stage, m_stage, z_stage;
  always @(posedge clk) begin
    z_stage <= nib_in;
    m_stage <= z_stage;
    a_stage <= m_stage;
  end
  assign nib_out = a_stage;

  always @(posedge clk)
    window <= {window[6:0], sin};

  assign sout = chain[99];
  assign byte_out = delay[3];

  integer i;
  reg [6:0] count;
  always @* begin
    count = 7'd0;
    for (i = 0; i < 16; i = i + 1)
      count = count + lfsr[i];
  end
  assign ones = count;
endmodule
